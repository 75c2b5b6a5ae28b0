#!/usr/bin/env python3
"""Makes the fixed benchmark corpus and a Crateloom project that packs it.

The corpus is real files copied from this machine, always the same ones:

    files/include/c++/12/...   the C++ standard library headers (/usr/include/c++/12)
    files/include/linux/...    the Linux kernel headers (/usr/include/linux)
    files/lib/libQt6*.so.6     the three Qt 6 libraries the GUI links

about 37 MB in 1,549 files on Debian 12. Files are copied in sorted order with
fixed times and modes, so every archiver sees the same bytes and metadata on
every run. The project (Corpus.vtp) holds one entry per file, in the same
order, with its destination folder mirroring the tree under \\Program Files\\Bench\\,
copy rule "always copy" (flags 1), kind 0, and compression and scrambling on.

    bench/make_corpus.py [--out FOLDER]

prints the file count, the total size and a fingerprint of names and contents,
so figures from two machines can be compared only when the fingerprints match.
"""

import argparse
import hashlib
import json
import os
import shutil
import sys
import tempfile

# (source on this machine, folder inside files/). A file source keeps its name.
CORPUS_SOURCES = [
    ("/usr/include/c++/12", "include/c++/12"),
    ("/usr/include/linux", "include/linux"),
    ("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6", "lib"),
    ("/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6", "lib"),
    ("/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6", "lib"),
]

PROJECT_NAME = "Corpus"
DEVICE_FOLDER = "\\Program Files\\Bench\\"
FILES_FOLDER = "files"
CHECK_FOLDER = "checked"
OUTPUT_FOLDER = "built"
MARKER = "corpus.json"
FIXED_TIME = 1704067200  # 2024-01-01 00:00:00 UTC
# The project file keeps at most 259 characters of a source path or device path.
MAX_PATH_CHARS = 259


def default_work_folder():
    return os.path.join(tempfile.gettempdir(), "crateloom-bench")


def collect_sources():
    """Sorted list of (absolute source, relative path under files/)."""
    pairs = []
    for source, target in CORPUS_SOURCES:
        if os.path.isfile(source):
            pairs.append((source, target + "/" + os.path.basename(source)))
            continue
        if not os.path.isdir(source):
            sys.exit(f"make_corpus: {source} is missing; the corpus needs g++-12 headers, "
                     "linux-libc-dev and qt6-base-dev")
        for folder, subfolders, names in os.walk(source):
            subfolders.sort()
            for name in sorted(names):
                path = os.path.join(folder, name)
                if os.path.isfile(path):
                    rel = os.path.relpath(path, source).replace(os.sep, "/")
                    pairs.append((path, target + "/" + rel))
    pairs.sort(key=lambda pair: pair[1].encode())
    return pairs


def check_project_text(text, what):
    """A project file value must stay one line, ASCII, without surrounding blanks or quotes."""
    if (not text.isascii() or any(c in text for c in "\r\n\0") or text != text.strip()
            or text[:1] in "\"'" or len(text) > MAX_PATH_CHARS):
        sys.exit(f"make_corpus: {what} {text!r} cannot be stored in a project file")


def write_project(project_path, name, entries, flags=1):
    """Writes a complete batch-buildable project and makes its check and output
    folders, as a new project has them (a build makes neither).

    entries: list of (source path relative to the project folder with '/',
    device path with backslashes). flags: every entry's copy rule (1 always
    copy, 32 replace if older).
    """
    for folder in CHECK_FOLDER, OUTPUT_FOLDER:
        os.makedirs(os.path.join(os.path.dirname(project_path), folder), exist_ok=True)
    lines = [
        "[Fileoptions]", "Encrypt=1", "Compress=1", "Format=1",
        "[Info]",
        f"Name={name}", "VersionStr=1.0", "CommentStr=Benchmark package",
        "Wrap=0", "Build=0", f"BuildDir={CHECK_FOLDER}\\", f"WrapDir={OUTPUT_FOLDER}\\", f"File={name}.pcg",
        "TotalFileSize=0", "ExtraSize=0", "TotalPackageSize=0",
        "Processor=ALL", "Platform=PPC", "Osver=5.0-6.0", "VendorName=Benchmark",
        "Type=0", "Prompt=0", "PromptMsg=", "PromptTimeout=10",
        "[Files]",
    ]
    for number, (source, device_path) in enumerate(entries, start=1):
        source = source.replace("/", "\\")
        check_project_text(source, "source path")
        check_project_text(device_path, "device path")
        lines += [
            f"File{number}Src={source}",
            f"File{number}Path={device_path}",
            f"File{number}Flags={flags}",
            f"File{number}Type=0",
            f"File{number}Params=",
            f"File{number}Uninst=",
        ]
    with open(project_path, "w", encoding="ascii", newline="\n") as project:
        project.write("\n".join(lines) + "\n")


def device_path_for(relative):
    return DEVICE_FOLDER + relative.replace("/", "\\")


def device_paths_for(relatives):
    """The device path of each file, in order. The device's names ignore case (the
    kernel headers have xt_CONNMARK.h beside xt_connmark.h): a name that differs
    from an earlier one only in case goes into a folder of its own."""
    taken = set()
    paths = []
    for relative in relatives:
        path = device_path_for(relative)
        if path.lower() in taken:
            path = device_path_for("case/" + relative)
        taken.add(path.lower())
        paths.append(path)
    return paths


def corpus_entries(paths):
    """(source, device path) of each corpus file, from its path below the project folder."""
    return list(zip(paths, device_paths_for(path.split("/", 1)[1] for path in paths)))


def replace_folder(folder):
    """Empties a folder this script made before; refuses any other non-empty folder."""
    if os.path.isdir(folder) and os.listdir(folder):
        if not os.path.exists(os.path.join(folder, MARKER)):
            sys.exit(f"make_corpus: {folder} is not empty and was not made by this script")
        shutil.rmtree(folder)
    os.makedirs(folder, exist_ok=True)


def make_corpus(project_folder):
    """Copies the corpus into project_folder/files and writes Corpus.vtp; returns the summary."""
    replace_folder(project_folder)
    sources = collect_sources()
    fingerprint = hashlib.sha256()
    total = 0
    entries = []
    for source, relative in sources:
        target = os.path.join(project_folder, FILES_FOLDER, *relative.split("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(source, "rb") as reader, open(target, "wb") as writer:
            while piece := reader.read(1 << 20):
                fingerprint.update(piece)
                writer.write(piece)
                total += len(piece)
        fingerprint.update(b"\0" + relative.encode() + b"\0")
        os.chmod(target, 0o644)
        os.utime(target, (FIXED_TIME, FIXED_TIME))
        entries.append(FILES_FOLDER + "/" + relative)
    for folder, subfolders, _ in os.walk(os.path.join(project_folder, FILES_FOLDER), topdown=False):
        for subfolder in subfolders:
            os.utime(os.path.join(folder, subfolder), (FIXED_TIME, FIXED_TIME))
    project = os.path.join(project_folder, PROJECT_NAME + ".vtp")
    write_project(project, PROJECT_NAME, corpus_entries(entries))
    summary = {
        "project": project,
        "files_folder": FILES_FOLDER,
        "file_count": len(sources),
        "total_bytes": total,
        "fingerprint": fingerprint.hexdigest()[:16],
        "files": [FILES_FOLDER + "/" + relative for _, relative in sources],
    }
    with open(os.path.join(project_folder, MARKER), "w", encoding="utf-8") as marker:
        json.dump(summary, marker, indent=1)
    return summary


def load_corpus(project_folder):
    """The summary of a corpus made earlier, or None."""
    try:
        with open(os.path.join(project_folder, MARKER), encoding="utf-8") as marker:
            return json.load(marker)
    except (OSError, ValueError):
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=os.path.join(default_work_folder(), "corpus"),
                        help="project folder to (re)create (default: %(default)s)")
    args = parser.parse_args()
    summary = make_corpus(os.path.abspath(args.out))
    print(f"corpus: {summary['file_count']} files, {summary['total_bytes']} bytes "
          f"({summary['total_bytes'] / 1e6:.1f} MB), fingerprint {summary['fingerprint']}")
    print(f"project: {summary['project']}")


if __name__ == "__main__":
    main()
