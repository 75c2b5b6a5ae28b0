#!/usr/bin/env python3
"""Times the batch build `crateloom -b` against the common archivers.

Modes (--mode, several may be joined with commas, or "all"):

  corpus  the fixed corpus of real files (make_corpus.py): crateloom -b with each of
          its chunk encoders (the default, "smallest" and "zlib9", chosen by the
          "Compressor" setting), zip -9 -r, tar | gzip -9, tar | pigz -9 -p CPUS and
          gcab -c -z on the same files, alternating, N rounds each; prints package
          sizes and the ratio of the default build's time to each of the others.
  large   a project of a few large generated files (default 320 MB in four
          files, mixed compressibility, deterministic): throughput and peak memory.
  huge    one generated 1 GiB file: throughput and peak memory, which must not
          grow with the size of a source file or of the package.
  many    projects of 1,000, 10,000 and 50,000 small generated files, each once with
          copy rule "always copy" and once with "replace if older" (a stored time
          per file in the header): microseconds per file, against zip -6 -r.
  rebuild the corpus again with the chunk cache: a clean build with the cache
          off, one with an empty cache, and rebuilds with a warm cache of the
          unchanged project, after one source file changed and after one
          script changed, each against the clean build with the cache off.
          The warming build runs on sources whose last change is a second
          old: only then does a build trust them unchanged later.
  random  one generated file of random bytes (default 256 MiB) against cp.
  crossing a clean corpus build into a full cache of 30,000 old files of 1 KiB, set to
          39 MiB so that the build takes it past its size and the trim removes some
          19,000 files, against the same build into the same cache set to 2,048 MiB.
          The cache is linked into place (untimed) before each run.
  extract pcgtool extract of the corpus package and of a package of 50,000 small
          files, against unzip -o -q and tar -xzf of the same files, each
          into an empty folder.
  verify  pcgtool verify of the same two packages against unzip -t -q.
  tree    the main window (offscreen, bench/tree_bench.sh): deleting 10,000 and
          100,000 selected entries, and an Add Folder of 10,000 files into a
          project of 100,000 entries against walking that folder; needs a build
          made with -DCRATELOOM_BUILD_BENCH=ON (--tree-bench).

Generated files are written below the work folder and removed afterwards.
Every number is measured from outside: wall time with a monotonic clock, CPU
time and peak resident memory from GNU time (/usr/bin/time) around each
process. A pipeline's peak memory is the sum of its processes' peaks.

    bench/run_bench.py [--mode corpus] [--rounds 5] [--crateloom build/app/crateloom]
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # leave no cache beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_corpus  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MIB = 1 << 20

# Goals the corpus, huge and many modes check (on 2 cores).
GOAL_VS_ZIP = 0.25
GOAL_VS_PIGZ = 0.15
GOAL_DEFAULT_OVER_ZLIB9 = 1.000   # the default encoder's package, relative to zlib9's
GOAL_SMALLEST_OVER_ZLIB9 = 0.975  # "smallest": at least 2.5 % smaller than zlib9's
GOAL_HUGE_PEAK_MIB = 64
GOAL_HUGE_MB_PER_S = 80
GOAL_MANY_US_PER_FILE = 130
GOAL_MANY_FILES = 50000           # the project size the per-file goal applies to
GOAL_MANY_VS_ZIP6 = 0.5           # 50,000 files "replace if older" against zip -6 -r
GOAL_MANY_PEAK_MIB = 64
GOAL_REBUILD_UNCHANGED = 0.15     # rebuild times, relative to a clean build with the cache off
GOAL_REBUILD_ONE_FILE = 0.20
GOAL_REBUILD_ONE_SCRIPT = 0.20
GOAL_COLD_CACHE = 1.10            # a clean build that fills the cache
GOAL_CROSSING = 1.10              # a build that takes the cache past its size, against one below it
CROSSING_FILES = 30000            # old 1 KiB files in the cache before the crossing build
CROSSING_CACHE_MIB = 39
GOAL_RANDOM_VS_CP = 6.0
GOAL_EXTRACT_VS_UNZIP = 1.0       # pcgtool extract of the small files, against unzip -o -q
GOAL_EXTRACT_VS_TAR = 1.5         # ... and against tar -xzf
GOAL_VERIFY_VS_UNZIP = 0.3        # pcgtool verify of either package, against unzip -t
UNPACK_FILES = 50000              # the small files the extract and verify modes unpack
SOURCE_TRUST_AGE_S = 1.1          # see restore_changed

# crateloom's chunk encoders: tool name -> value of the "Compressor" setting.
ENCODERS = {"crateloom": "default", "crateloom-smallest": "smallest", "crateloom-zlib9": "zlib9"}
ALL_TOOLS = list(ENCODERS) + ["zip", "gzip", "pigz", "gcab"]
REBUILD_TOOL_NAMES = ["rebuild-off", "rebuild-cold", "rebuild-unchanged", "rebuild-trusted", "rebuild-file",
                      "rebuild-script"]
CROSSING_TOOL_NAMES = ["crossing-below", "crossing-over"]
# The tools each mode can run, and those it runs unless --tools says otherwise.
MODE_TOOLS = {"corpus": ALL_TOOLS, "large": ALL_TOOLS, "huge": list(ENCODERS), "many": list(ENCODERS) + ["zip6"],
              "rebuild": REBUILD_TOOL_NAMES, "crossing": CROSSING_TOOL_NAMES, "random": list(ENCODERS) + ["cp"],
              "extract": ["pcgtool", "unzip", "tar"], "verify": ["pcgtool", "unzip"], "tree": []}
UNPACK_MODES = ("extract", "verify")
DEFAULT_TOOLS = {"corpus": ALL_TOOLS, "many": ["crateloom", "zip6"], "rebuild": REBUILD_TOOL_NAMES,
                 "crossing": CROSSING_TOOL_NAMES,
                 "random": ["crateloom", "cp"]}
MANY_COUNTS = (1000, 10000, 50000)
MANY_FLAGS = ((1, "always copy"), (32, "replace if older"))
DEFAULT_CACHE_MIB = 2048
TREE_DELETE_GOAL_SECONDS = 1.0  # 100,000 selected entries
TREE_ADD_GOAL_SECONDS = 0.4     # 10,000 files into 100,000 entries

# Debian packages that provide the tools, installed on demand.
TOOL_PACKAGES = {"zip": "zip", "pigz": "pigz", "gcab": "gcab", "gzip": "gzip", "tar": "tar", "unzip": "unzip"}
TIME_PACKAGE = "time"


# ---- running and measuring ------------------------------------------------------------------

class Measurement:
    def __init__(self, seconds, cpu_seconds, peak_kib, output_bytes):
        self.seconds = seconds
        self.cpu_seconds = cpu_seconds
        self.peak_kib = peak_kib
        self.output_bytes = output_bytes


TIME = "/usr/bin/time"


def run_pipeline(commands, cwd, env, stdout_path, log_path):
    """Runs commands connected by pipes, the last one writing stdout_path.

    Returns (seconds, cpu seconds, sum of peak RSS in KiB). Raises on a non-zero exit.
    Each command runs under GNU time: a process started straight from Python
    would inherit Python's resident high-water mark across exec, which alone is
    some 20 MiB; time's own is about 2 MiB.
    """
    stats_paths = [f"{log_path}.{index}.time" for index in range(len(commands))]
    timed = [[TIME, "-f", "%e %U %S %M", "-o", stats, "--"] + command
             for stats, command in zip(stats_paths, commands)]
    actions_of = [[] for _ in commands]
    parent_fds = []
    log_fd = os.open(log_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    out_fd = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    parent_fds += [log_fd, out_fd]
    for index in range(len(commands) - 1):
        read_end, write_end = os.pipe()  # not inherited: only the dup2 targets survive exec
        parent_fds += [read_end, write_end]
        actions_of[index].append((os.POSIX_SPAWN_DUP2, write_end, 1))
        actions_of[index + 1].append((os.POSIX_SPAWN_DUP2, read_end, 0))
    actions_of[-1].append((os.POSIX_SPAWN_DUP2, out_fd, 1))
    for actions in actions_of:
        actions.append((os.POSIX_SPAWN_DUP2, log_fd, 2))
    old_cwd = os.getcwd()
    os.chdir(cwd)
    started = time.perf_counter()
    try:
        pids = [os.posix_spawn(command[0], command, env, file_actions=actions)
                for command, actions in zip(timed, actions_of)]
    finally:
        os.chdir(old_cwd)
        for fd in parent_fds:
            os.close(fd)
    failures = []
    for pid, command in zip(pids, commands):
        _, status, _ = os.wait4(pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            failures.append(f"{command[0]} exited with {code}")
    seconds = time.perf_counter() - started
    if failures:
        raise RuntimeError("; ".join(failures) + f" (see {log_path})")
    cpu = 0.0
    peak_kib = 0
    for stats in stats_paths:
        with open(stats, encoding="ascii") as figures:
            _, user, system, peak = figures.read().split("\n")[-2].split()
        os.remove(stats)
        cpu += float(user) + float(system)
        peak_kib += int(peak)
    return seconds, cpu, peak_kib


class Tool:
    """One way of packing a set of files into one output file."""

    def __init__(self, name, label, make_commands, output_of, stdout_is_output, env_changes=None,
                 prepare=None):
        self.name = name
        self.label = label
        self.make_commands = make_commands        # (job) -> list of argv lists
        self.output_of = output_of                # (job) -> output path
        self.stdout_is_output = stdout_is_output  # the last command writes the output to stdout
        self.env_changes = env_changes or {}      # variables set for this tool alone
        self.prepare = prepare                    # (job) -> None, run untimed before each run

    def run(self, job):
        if self.prepare:
            self.prepare(job)
        output = self.output_of(job)
        remove_path(output)
        if self.name in ENCODERS or self.name in REBUILD_TOOLS:
            remove_path(os.path.join(job.folder, make_corpus.CHECK_FOLDER, job.package))
        stdout_path = output if self.stdout_is_output else os.path.join(job.scratch, self.name + ".out")
        log_path = os.path.join(job.scratch, self.name + ".log")
        env = dict(job.env, **self.env_changes)
        try:
            seconds, cpu, peak_kib = run_pipeline(self.make_commands(job), job.folder, env,
                                                  stdout_path, log_path)
        except RuntimeError as error:
            sys.exit(f"run_bench: {self.label} failed on {job.name}: {error}\n{tail(log_path, stdout_path)}")
        if not os.path.isfile(output):
            sys.exit(f"run_bench: {self.label} wrote no {output}\n{tail(log_path, stdout_path)}")
        measurement = Measurement(seconds, cpu, peak_kib, os.path.getsize(output))
        remove_path(output)
        return measurement


def tail(*paths):
    text = []
    for path in paths:
        try:
            with open(path, "rb") as log:
                log.seek(0, os.SEEK_END)
                log.seek(max(0, log.tell() - 2000))
                text.append(log.read().decode(errors="replace"))
        except OSError:
            pass
    return "\n".join(text)


def encoder_config(work, setting, cache_mib=0, trust_file_status=False):
    """A settings folder whose registry holds the "Compressor" and "CacheSize" settings (and
    "TrustFileStatus=1" when asked).

    The encoder comparisons build with the cache off: every round is a clean build."""
    suffix = "-trusted" if trust_file_status else ""
    config = os.path.join(work, "env", f"config-{setting}-cache{cache_mib}{suffix}")
    registry = os.path.join(config, "Tarvik", "Crateloom")
    os.makedirs(registry, exist_ok=True)
    with open(os.path.join(registry, "registry.ini"), "w", encoding="ascii", newline="\r\n") as ini:
        ini.write("[Software\\Tarvik\\Crateloom]\n")
        ini.write(f"Compressor={setting}\n")
        ini.write(f"CacheSize={cache_mib}\n")
        if trust_file_status:
            ini.write("TrustFileStatus=1\n")
    return config


def cache_folder(work):
    return os.path.join(work, "env", "cache")


def make_tools(crateloom, work, cpus):
    def archive(job, extension):
        return os.path.join(job.scratch, "out." + extension)

    def crateloom_tool(name, setting):
        label = "crateloom -b" if setting == "default" else f"crateloom -b {setting}"
        return Tool(name, label,
                    lambda job: [[crateloom, "-b", job.project]],
                    lambda job: os.path.join(job.folder, make_corpus.OUTPUT_FOLDER, job.package),
                    stdout_is_output=False,
                    env_changes={"XDG_CONFIG_HOME": encoder_config(work, setting)})

    return {
        **{name: crateloom_tool(name, setting) for name, setting in ENCODERS.items()},
        **rebuild_tools(crateloom, work),
        **crossing_tools(crateloom, work),
        "cp": Tool("cp", "cp",
                   lambda job: [["cp", job.file_list[0], archive(job, "copy")]],
                   lambda job: archive(job, "copy"), stdout_is_output=False),
        "zip6": Tool("zip6", "zip -6 -r",
                     lambda job: [["zip", "-6", "-r", "-q", archive(job, "zip"),
                                   *getattr(job, "zip_inputs", [job.files_folder])]],
                     lambda job: archive(job, "zip"), stdout_is_output=False),
        "zip": Tool("zip", "zip -9 -r",
                    lambda job: [["zip", "-9", "-r", "-q", archive(job, "zip"), job.files_folder]],
                    lambda job: archive(job, "zip"), stdout_is_output=False),
        "gzip": Tool("gzip", "tar | gzip -9",
                     lambda job: [["tar", "-cf", "-", job.files_folder], ["gzip", "-9"]],
                     lambda job: archive(job, "gzip.tar.gz"), stdout_is_output=True),
        "pigz": Tool("pigz", f"tar | pigz -9 -p {cpus}",
                     lambda job: [["tar", "-cf", "-", job.files_folder], ["pigz", "-9", "-p", str(cpus)]],
                     lambda job: archive(job, "pigz.tar.gz"), stdout_is_output=True),
        "gcab": Tool("gcab", "gcab -c -z",
                     lambda job: [["gcab", "-c", "-z", archive(job, "cab")] + job.file_list],
                     lambda job: archive(job, "cab"), stdout_is_output=False),
    }


# ---- rebuilds with the chunk cache -----------------------------------------------------------

REBUILD_TOOLS = tuple(REBUILD_TOOL_NAMES)
REBUILD_LABELS = {
    "rebuild-off": "clean, cache off",
    "rebuild-cold": "clean, empty cache",
    "rebuild-unchanged": "rebuild, unchanged",
    "rebuild-trusted": "unchanged, status trusted",
    "rebuild-file": "rebuild, 1 file changed",
    "rebuild-script": "rebuild, script changed",
}


def rebuild_tools(crateloom, work):
    """crateloom -b with the default encoder and the cache, each run prepared (untimed) so that it
    measures one situation: the cache emptied, or warmed by a build of the project as it is and
    then one source changed."""
    cached = encoder_config(work, "default", DEFAULT_CACHE_MIB)

    def build_untimed(job):
        env = dict(job.env, XDG_CONFIG_HOME=cached)
        subprocess.run([crateloom, "-b", job.project], cwd=job.folder, env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def empty_cache(job):
        remove_path(cache_folder(work))

    def warm(job):
        restore_changed(job)
        build_untimed(job)

    def change_file(job):
        warm(job)
        change_source(job, job.changed_file, lambda data, number: data[:len(data) // 2] +
                      number.to_bytes(8, "little") + data[len(data) // 2 + 8:])

    def change_script(job):
        warm(job)
        change_source(job, job.script, lambda data, number: data + f"rem change {number}\r\n".encode())

    prepare = {"rebuild-off": None, "rebuild-cold": empty_cache, "rebuild-unchanged": warm,
               "rebuild-trusted": warm, "rebuild-file": change_file, "rebuild-script": change_script}
    # The same cache, with the opt-in setting that skips reading the sources.
    settings = {"rebuild-off": encoder_config(work, "default", 0),
                "rebuild-trusted": encoder_config(work, "default", DEFAULT_CACHE_MIB, trust_file_status=True)}
    return {name: Tool(name, REBUILD_LABELS[name],
                       lambda job: [[crateloom, "-b", job.project]],
                       lambda job: os.path.join(job.folder, make_corpus.OUTPUT_FOLDER, job.package),
                       stdout_is_output=False,
                       env_changes={"XDG_CONFIG_HOME": settings.get(name, cached)},
                       prepare=prepare[name])
            for name in REBUILD_TOOLS}


# ---- a build that takes the cache past its size ----------------------------------------------

CROSSING_LABELS = {"crossing-below": "cache below its size", "crossing-over": "cache past its size"}


def crossing_template(work):
    """A cache of CROSSING_FILES files of 1 KiB in the chunk layout, each older than the last and
    all older than anything a build writes, with the figure of their size (made once)."""
    template = os.path.join(work, "crossing-cache")
    chunks = os.path.join(template, "Tarvik", "Crateloom", "chunks-1")
    usage = os.path.join(chunks, "usage")
    if os.path.exists(usage):
        return template
    remove_path(template)
    rng = random.Random(20270105)
    oldest = time.time() - 86400 * 30
    for number in range(CROSSING_FILES):
        name = f"{rng.getrandbits(128):032x}"
        folder = os.path.join(chunks, name[:2])
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name[2:])
        with open(path, "wb") as out:
            out.write(rng.randbytes(1024))
        os.utime(path, (oldest + number, oldest + number))
    with open(usage, "w", encoding="ascii") as out:
        out.write(f"{CROSSING_FILES * 1024}\n")
    return template


def crossing_tools(crateloom, work):
    """crateloom -b of the rebuild project into a copy (hard links) of the crossing cache."""
    def link_cache(job):
        remove_path(cache_folder(work))
        subprocess.run(["cp", "-al", crossing_template(work), cache_folder(work)], check=True)

    settings = {"crossing-below": encoder_config(work, "default", DEFAULT_CACHE_MIB),
                "crossing-over": encoder_config(work, "default", CROSSING_CACHE_MIB)}
    return {name: Tool(name, CROSSING_LABELS[name],
                       lambda job: [[crateloom, "-b", job.project]],
                       lambda job: os.path.join(job.folder, make_corpus.OUTPUT_FOLDER, job.package),
                       stdout_is_output=False,
                       env_changes={"XDG_CONFIG_HOME": settings[name]},
                       prepare=link_cache)
            for name in CROSSING_TOOL_NAMES}


def change_source(job, relative, change):
    """Gives one source new content, different on every call; the original is kept aside.
    The file is replaced, never written in place: the corpus files are hard links."""
    path = os.path.join(job.folder, relative)
    original = job.originals.setdefault(relative, open(path, "rb").read())
    job.change_number += 1
    os.remove(path)
    with open(path, "wb") as out:
        out.write(change(original, job.change_number))


def restore_changed(job):
    for relative, data in job.originals.items():
        path = os.path.join(job.folder, relative)
        os.remove(path)
        with open(path, "wb") as out:
            out.write(data)
    if job.originals:
        # A build trusts a source unchanged only when its last change came a
        # second or more before the build that recorded it (a change within
        # the same second would not show in its status); an administrator's
        # edit is seconds old when the project is built.
        time.sleep(SOURCE_TRUST_AGE_S)
    job.originals.clear()


SCRIPT_TEXT = "\r\n".join(["@echo off", "rem Installs the benchmark package", "set TARGET=\\Program Files\\Bench",
                            "copy \\Temp\\bench.ini %TARGET%", "regedit /s \\Temp\\bench.reg"]) + "\r\n"


def rebuild_job(work, env):
    """The corpus files (hard links, so nothing is copied) and an install script, in a project of
    their own: a rebuild changes a source without touching the corpus itself."""
    corpus = corpus_job(work, env)
    folder = os.path.join(work, "rebuild")
    remove_path(folder)
    entries = []
    for relative in corpus.file_list:
        target = os.path.join(folder, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        os.link(os.path.join(corpus.folder, relative), target)
        entries.append(relative)
    entries = make_corpus.corpus_entries(entries)
    script = corpus.files_folder + "/setup.cmd"
    with open(os.path.join(folder, script), "wb") as out:
        out.write(SCRIPT_TEXT.encode())
    entries.append((script, make_corpus.DEVICE_FOLDER + "setup.cmd"))
    project = os.path.join(folder, "Rebuild.vtp")
    make_corpus.write_project(project, "Rebuild", entries)
    file_list = corpus.file_list + [script]
    job = Job("rebuild", folder, project, "Rebuild.pcg", corpus.files_folder, file_list,
              corpus.input_bytes + len(SCRIPT_TEXT), scratch_of(work), env)
    # The largest source: one byte in its middle changes, as a new build of a program would.
    job.changed_file = max(corpus.file_list, key=lambda relative: os.path.getsize(os.path.join(folder, relative)))
    job.script = script
    job.originals = {}
    job.change_number = 0
    time.sleep(SOURCE_TRUST_AGE_S)  # linking the corpus files changed their status: see restore_changed
    return job


def random_job(work, env, mib):
    """One file of random bytes (already compressed media): copy speed is what it can reach."""
    folder = os.path.join(work, "random")
    remove_path(folder)
    os.makedirs(os.path.join(folder, "files"))
    relative = "files/media.bin"
    rng = random.Random(11)
    print(f"random: generating {mib} MiB ...", flush=True)
    with open(os.path.join(folder, relative), "wb") as out:
        for _ in range(mib):
            out.write(rng.randbytes(MIB))
    project = os.path.join(folder, "Random.vtp")
    make_corpus.write_project(project, "Random", [(relative, make_corpus.DEVICE_FOLDER + "media.bin")])
    return Job("random", folder, project, "Random.pcg", "files", [relative], mib * MIB, scratch_of(work), env)


# ---- jobs: a project folder with its files --------------------------------------------------

class Job:
    def __init__(self, name, folder, project, package, files_folder, file_list, input_bytes, scratch, env):
        self.name = name
        self.folder = folder              # project folder, the working folder of every tool
        self.project = project            # .vtp path
        self.package = package            # package file name in built/
        self.files_folder = files_folder  # the input files, relative to folder
        self.file_list = file_list        # every input file, relative to folder, in project order
        self.input_bytes = input_bytes
        self.scratch = scratch
        self.env = env


def remove_path(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


def isolated_env(work):
    """Crateloom's settings, log and temporary files stay inside the work folder."""
    env = dict(os.environ)
    for variable, folder in (("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state"),
                             ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"), ("TMPDIR", "tmp")):
        path = os.path.join(work, "env", folder)
        os.makedirs(path, exist_ok=True)
        env[variable] = path
    env["LC_ALL"] = "C"
    return env


def corpus_job(work, env):
    folder = os.path.join(work, "corpus")
    summary = make_corpus.load_corpus(folder)
    if summary is None or not os.path.isfile(summary["project"]):
        summary = make_corpus.make_corpus(folder)
    else:
        # Counters written back by earlier builds change nothing measured, but
        # start every run from the same project file anyway.
        entries = make_corpus.corpus_entries(summary["files"])
        make_corpus.write_project(summary["project"], make_corpus.PROJECT_NAME, entries)
    print(f"corpus: {summary['file_count']} files, {summary['total_bytes'] / 1e6:.1f} MB, "
          f"fingerprint {summary['fingerprint']}")
    return Job("corpus", folder, summary["project"], make_corpus.PROJECT_NAME + ".pcg",
               summary["files_folder"], summary["files"], summary["total_bytes"], scratch_of(work), env)


def scratch_of(work):
    scratch = os.path.join(work, "scratch")
    os.makedirs(scratch, exist_ok=True)
    return scratch


# ---- deterministic generated content --------------------------------------------------------

BLOCK = 256 * 1024
# Share of each kind of content (by blocks): source-like text, program-like
# binary with few distinct byte values, incompressible data, empty space.
MIX = (("text", 45), ("binary", 25), ("random", 20), ("zeros", 10))
# Program code: most bytes fall on 23 values, the rest keep their value.
LOW_ENTROPY = bytes((b % 23) if b < 200 else b for b in range(256))


def text_pool(rng, size=4 * MIB):
    """Deterministic source-like text: lines of identifiers drawn with a skewed frequency."""
    letters = "abcdefghijklmnopqrstuvwxyz_"
    vocabulary = ["".join(rng.choice(letters) for _ in range(rng.randint(2, 12))) for _ in range(3000)]
    vocabulary += ["if", "for", "return", "const", "int", "char", "static", "struct", "{", "}",
                   "(", ")", ";", "=", "==", "->", "::", "//", "0", "1", "nullptr", "std::size_t"]
    weights = [1.0 / (rank + 1) for rank in range(len(vocabulary))]
    rng.shuffle(vocabulary)
    pieces = []
    length = 0
    while length < size:
        indent = "    " * rng.randint(0, 3)
        line = indent + " ".join(rng.choices(vocabulary, weights, k=rng.randint(3, 12))) + "\n"
        pieces.append(line)
        length += len(line)
    return "".join(pieces).encode()[:size]


def generate_file(path, size, seed):
    """Writes `size` bytes of mixed compressibility, the same for the same seed."""
    rng = random.Random(seed)
    pool = text_pool(rng)
    kinds = [kind for kind, _ in MIX]
    weights = [weight for _, weight in MIX]
    with open(path, "wb") as out:
        left = size
        while left > 0:
            count = min(BLOCK, left)
            kind = rng.choices(kinds, weights)[0]
            if kind == "text":
                start = rng.randrange(len(pool) - count + 1)
                block = pool[start:start + count]
            elif kind == "binary":
                block = rng.randbytes(count).translate(LOW_ENTROPY)
            elif kind == "random":
                block = rng.randbytes(count)
            else:
                block = bytes(count)
            out.write(block)
            left -= count


def generated_job(name, work, env, sizes):
    """A project of generated files, one entry per size, below work/name."""
    folder = os.path.join(work, name)
    remove_path(folder)
    files = os.path.join(folder, "files")
    os.makedirs(files)
    entries = []
    file_list = []
    print(f"{name}: generating {len(sizes)} file(s), {sum(sizes) / 1e6:.0f} MB ...", flush=True)
    for number, size in enumerate(sizes, start=1):
        file_name = f"data{number}.bin"
        generate_file(os.path.join(files, file_name), size, seed=number)
        entries.append(("files/" + file_name, make_corpus.DEVICE_FOLDER + file_name))
        file_list.append("files/" + file_name)
    project_name = name.capitalize()
    project = os.path.join(folder, project_name + ".vtp")
    make_corpus.write_project(project, project_name, entries)
    return Job(name, folder, project, project_name + ".pcg", "files", file_list, sum(sizes),
               scratch_of(work), env)


# ---- rounds and report ----------------------------------------------------------------------

def warm_cache(job):
    """Reads every input once so that no tool pays for the first read from disk."""
    for relative in job.file_list:
        with open(os.path.join(job.folder, relative), "rb") as source:
            while source.read(MIB):
                pass


def run_rounds(job, tools, rounds):
    """Alternates the tools, starting each round one tool later; returns name -> measurements."""
    warm_cache(job)
    results = {tool.name: [] for tool in tools}
    for round_number in range(rounds):
        shift = round_number % len(tools)
        for tool in tools[shift:] + tools[:shift]:
            measurement = tool.run(job)
            results[tool.name].append(measurement)
            print(f"  round {round_number + 1}/{rounds} {tool.label:<20} {measurement.seconds:8.2f} s "
                  f"{measurement.peak_kib / 1024:7.1f} MiB", flush=True)
    return results


def summarize(job, tools, results):
    rows = []
    for tool in tools:
        runs = results[tool.name]
        seconds = statistics.median(run.seconds for run in runs)
        rows.append({
            "tool": tool.label,
            "name": tool.name,
            "rounds": len(runs),
            "median_s": seconds,
            "mb_per_s": job.input_bytes / 1e6 / seconds if seconds > 0 else float("inf"),
            "cpu_s": statistics.median(run.cpu_seconds for run in runs),
            "output_bytes": runs[-1].output_bytes,
            "peak_rss_mib": max(run.peak_kib for run in runs) / 1024,
        })
    ours = next((row for row in rows if row["name"] == "crateloom"), None)
    zlib9 = next((row for row in rows if row["name"] == "crateloom-zlib9"), None)
    for row in rows:
        row["ours_over_theirs"] = ours["median_s"] / row["median_s"] if ours and row["median_s"] > 0 else None
        row["size_over_zlib9"] = row["output_bytes"] / zlib9["output_bytes"] if zlib9 else None
    return rows


def print_table(job, rows):
    print(f"\n{job.name}: {len(job.file_list)} file(s), {job.input_bytes / 1e6:.1f} MB in")
    header = (f"{'tool':<24} {'median s':>9} {'MB/s':>8} {'CPU s':>8} {'output bytes':>13} "
              f"{'out/in':>7} {'vs zlib9':>9} {'peak RSS MiB':>13} {'ours/theirs':>12}")
    print(header)
    print("-" * len(header))
    for row in rows:
        ratio = "" if row["name"] == "crateloom" or row["ours_over_theirs"] is None \
            else f"{row['ours_over_theirs']:.2f}"
        versus = "" if row["size_over_zlib9"] is None else f"{row['size_over_zlib9']:.4f}"
        print(f"{row['tool']:<24} {row['median_s']:9.2f} {row['mb_per_s']:8.1f} {row['cpu_s']:8.2f} "
              f"{row['output_bytes']:13d} {row['output_bytes'] / job.input_bytes:7.3f} {versus:>9} "
              f"{row['peak_rss_mib']:13.1f} {ratio:>12}")


def goal_lines(mode, job, rows):
    """(text, met) for each goal that this mode's rows can judge."""
    by_name = {row["name"]: row for row in rows}
    if mode == "rebuild":
        return rebuild_goal_lines(by_name)
    if mode == "crossing":
        if not all(name in by_name for name in CROSSING_TOOL_NAMES):
            return []
        ratio = by_name["crossing-over"]["median_s"] / by_name["crossing-below"]["median_s"]
        return [(f"cache past its size / below it = {ratio:.3f} (goal <= {GOAL_CROSSING:.2f})", ratio <= GOAL_CROSSING)]
    if "crateloom" not in by_name:
        return []
    lines = []
    if mode == "corpus":
        for name, goal in (("zip", GOAL_VS_ZIP), ("pigz", GOAL_VS_PIGZ)):
            if name in by_name:
                ratio = by_name[name]["ours_over_theirs"]
                lines.append((f"build time / {by_name[name]['tool']} time = {ratio:.2f} (goal <= {goal})",
                              ratio <= goal))
        if "crateloom-zlib9" in by_name:
            for name, goal, text in (("crateloom", GOAL_DEFAULT_OVER_ZLIB9, "default"),
                                     ("crateloom-smallest", GOAL_SMALLEST_OVER_ZLIB9, "smallest")):
                if name in by_name:
                    ratio = by_name[name]["size_over_zlib9"]
                    lines.append((f"{text} package / zlib9 package = {ratio:.4f} (goal <= {goal:.3f})",
                                  ratio <= goal))
    if mode == "random" and "cp" in by_name:
        ratio = by_name["crateloom"]["median_s"] / by_name["cp"]["median_s"]
        lines.append((f"random file: build time / cp time = {ratio:.2f} (goal <= {GOAL_RANDOM_VS_CP:g})",
                      ratio <= GOAL_RANDOM_VS_CP))
    if mode == "huge":
        row = by_name["crateloom"]
        gib = 1 << 30
        size = f"{job.input_bytes / gib:g} GiB" if job.input_bytes >= gib else f"{job.input_bytes / MIB:g} MiB"
        lines.append((f"peak RSS for one {size} file = {row['peak_rss_mib']:.1f} MiB "
                      f"(goal < {GOAL_HUGE_PEAK_MIB} MiB)", row["peak_rss_mib"] < GOAL_HUGE_PEAK_MIB))
        lines.append((f"throughput for one {size} file = {row['mb_per_s']:.1f} MB/s "
                      f"(goal >= {GOAL_HUGE_MB_PER_S} MB/s)", row["mb_per_s"] >= GOAL_HUGE_MB_PER_S))
    return lines


def rebuild_goal_lines(by_name):
    """Each rebuild against the clean build with the cache off, from the same rounds."""
    if "rebuild-off" not in by_name:
        return []
    clean = by_name["rebuild-off"]["median_s"]
    lines = []
    for name, goal in (("rebuild-unchanged", GOAL_REBUILD_UNCHANGED), ("rebuild-file", GOAL_REBUILD_ONE_FILE),
                       ("rebuild-script", GOAL_REBUILD_ONE_SCRIPT), ("rebuild-cold", GOAL_COLD_CACHE)):
        if name in by_name:
            ratio = by_name[name]["median_s"] / clean
            lines.append((f"{REBUILD_LABELS[name]} / clean, cache off = {ratio:.3f} (goal <= {goal:.2f})",
                          ratio <= goal))
    return lines


def print_memory_growth(modes):
    """Peak memory of the build must not follow the size of its input: set large beside huge."""
    peaks = {}
    for mode in ("large", "huge"):
        rows = modes.get(mode, {}).get("rows", [])
        ours = [row for row in rows if row["name"] == "crateloom"]
        if ours:
            peaks[mode] = (modes[mode]["input_bytes"], ours[0]["peak_rss_mib"])
    if len(peaks) == 2:
        (small_in, small_peak), (big_in, big_peak) = peaks["large"], peaks["huge"]
        print(f"crateloom peak RSS: {small_peak:.1f} MiB for {small_in / 1e6:.0f} MB, "
              f"{big_peak:.1f} MiB for {big_in / 1e6:.0f} MB ({big_peak - small_peak:+.1f} MiB)")


# ---- many small files -----------------------------------------------------------------------

MANY_FILES_PER_FOLDER = 100


def generate_small_files(folder, count, seed=7):
    """`count` small files of source-like text (200 to 3,000 bytes), 100 to a folder."""
    rng = random.Random(seed)
    pool = text_pool(rng, 1 * MIB)
    relatives = []
    for number in range(count):
        relative = f"files/d{number // MANY_FILES_PER_FOLDER:03d}/f{number:05d}.txt"
        path = os.path.join(folder, relative)
        if number % MANY_FILES_PER_FOLDER == 0:
            os.makedirs(os.path.dirname(path), exist_ok=True)
        size = rng.randint(200, 3000)
        start = rng.randrange(len(pool) - size)
        with open(path, "wb") as out:
            out.write(pool[start:start + size])
        os.utime(path, (make_corpus.FIXED_TIME, make_corpus.FIXED_TIME))
        relatives.append(relative)
    return relatives


def many_jobs(work, env, counts):
    """One job per (count, copy rule); the files are made once for the largest count."""
    folder = os.path.join(work, "many")
    remove_path(folder)
    os.makedirs(folder)
    largest = max(counts)
    print(f"many: generating {largest} small files ...", flush=True)
    relatives = generate_small_files(folder, largest)
    jobs = []
    for count in counts:
        chosen = relatives[:count]
        entries = [(relative, make_corpus.DEVICE_FOLDER + relative[len("files/"):].replace("/", "\\"))
                   for relative in chosen]
        input_bytes = sum(os.path.getsize(os.path.join(folder, relative)) for relative in chosen)
        for flags, rule in MANY_FLAGS:
            name = f"Many{count}r{flags}"
            project = os.path.join(folder, name + ".vtp")
            make_corpus.write_project(project, name, entries, flags)
            job = Job(f"many {count} files, {rule}", folder, project, name + ".pcg", "files", chosen,
                      input_bytes, scratch_of(work), env)
            job.count = count
            job.rule = rule
            # What zip takes: the folders of the chosen files when they hold
            # nothing else, else the files themselves.
            job.zip_inputs = (sorted({os.path.dirname(relative) for relative in chosen})
                              if count % MANY_FILES_PER_FOLDER == 0 else chosen)
            jobs.append(job)
    return folder, jobs


def run_many(work, env, tools, rounds, counts):
    folder, jobs = many_jobs(work, env, counts)
    rows = []
    try:
        warm_cache(jobs[-1])
        for job in jobs:
            # The tools take turns, as in every other mode, so that a drift of
            # the machine's speed falls on both sides of a ratio alike.
            measured = {tool.name: [] for tool in tools}
            for round_number in range(rounds):
                shift = round_number % len(tools)
                for tool in tools[shift:] + tools[:shift]:
                    measured[tool.name].append(tool.run(job))
            for tool in tools:
                runs = measured[tool.name]
                seconds = statistics.median(run.seconds for run in runs)
                row = {"tool": tool.label, "name": tool.name, "files": job.count, "rule": job.rule,
                       "rounds": rounds, "median_s": seconds,
                       "us_per_file": seconds / job.count * 1e6,
                       "cpu_s": statistics.median(run.cpu_seconds for run in runs),
                       "output_bytes": runs[-1].output_bytes,
                       "peak_rss_mib": max(run.peak_kib for run in runs) / 1024}
                rows.append(row)
                print(f"  {job.name:<40} {tool.label:<24} {seconds:8.2f} s {row['us_per_file']:8.1f} us/file",
                      flush=True)
    finally:
        remove_path(folder)
    print(f"\nmany small files ({rounds} rounds each)")
    header = (f"{'tool':<24} {'files':>7} {'copy rule':<17} {'median s':>9} {'us/file':>8} {'CPU s':>8} "
              f"{'output MB':>10} {'peak RSS MiB':>13}")
    print(header)
    print("-" * len(header))
    for row in rows:
        print(f"{row['tool']:<24} {row['files']:>7} {row['rule']:<17} {row['median_s']:9.2f} "
              f"{row['us_per_file']:8.1f} {row['cpu_s']:8.2f} {row['output_bytes'] / 1e6:10.2f} "
              f"{row['peak_rss_mib']:13.1f}")
    goals = []
    for row in rows:
        if row["name"] == "crateloom" and row["files"] == GOAL_MANY_FILES:
            goals.append((f"{row['files']} small files, {row['rule']}: {row['us_per_file']:.1f} us per file "
                          f"(goal <= {GOAL_MANY_US_PER_FILE})", row["us_per_file"] <= GOAL_MANY_US_PER_FILE))
            zip6 = next((other for other in rows if other["name"] == "zip6" and other["files"] == row["files"]
                         and other["rule"] == row["rule"]), None)
            if zip6 and row["rule"] == "replace if older":
                ratio = row["median_s"] / zip6["median_s"]
                goals.append((f"{row['files']} small files, {row['rule']}: build time / zip -6 -r time = "
                              f"{ratio:.2f} (goal <= {GOAL_MANY_VS_ZIP6})", ratio <= GOAL_MANY_VS_ZIP6))
                goals.append((f"{row['files']} small files, {row['rule']}: peak RSS = {row['peak_rss_mib']:.1f} MiB "
                              f"(goal <= {GOAL_MANY_PEAK_MIB} MiB)", row["peak_rss_mib"] <= GOAL_MANY_PEAK_MIB))
    return rows, goals


# ---- unpacking: extract and verify ----------------------------------------------------------

class Unpacked:
    """One set of files packed three ways (untimed): crateloom's package, zip -6 and tar.gz."""

    def __init__(self, name, folder, package, zip_path, tar_path, count, input_bytes):
        self.name = name
        self.folder = folder
        self.package = package
        self.zip_path = zip_path
        self.tar_path = tar_path
        self.count = count
        self.input_bytes = input_bytes


def pack_for_unpacking(job, crateloom, work, label, stem, zip_inputs):
    package = os.path.join(job.scratch, f"{stem}.pcg")
    zip_path = os.path.join(job.scratch, f"{stem}.zip")
    tar_path = os.path.join(job.scratch, f"{stem}.tar.gz")
    for path in (package, zip_path, tar_path):
        remove_path(path)
    env = dict(job.env, XDG_CONFIG_HOME=encoder_config(work, "default"))
    log = os.path.join(job.scratch, f"pack-{stem}.log")
    for command in ([crateloom, "-b", job.project], ["zip", "-6", "-r", "-q", zip_path, *zip_inputs],
                    ["tar", "-czf", tar_path, job.files_folder]):
        with open(log, "ab") as out:
            if subprocess.run(command, cwd=job.folder, env=env, stdout=out, stderr=out).returncode != 0:
                sys.exit(f"run_bench: {command[0]} failed for the {label}\n{tail(log)}")
    shutil.move(os.path.join(job.folder, make_corpus.OUTPUT_FOLDER, job.package), package)
    remove_path(os.path.join(job.folder, make_corpus.CHECK_FOLDER, job.package))
    return Unpacked(label, job.folder, package, zip_path, tar_path, len(job.file_list), job.input_bytes)


def unpack_commands(mode, pcgtool, target):
    """name -> (label, argv of the set) for each tool of the mode."""
    if mode == "extract":
        return {"pcgtool": ("pcgtool extract", lambda u: [pcgtool, "extract", u.package, "-C", target]),
                "unzip": ("unzip -o -q", lambda u: ["unzip", "-o", "-q", u.zip_path, "-d", target]),
                "tar": ("tar -xzf", lambda u: ["tar", "-xzf", u.tar_path, "-C", target])}
    return {"pcgtool": ("pcgtool verify", lambda u: [pcgtool, "verify", u.package]),
            "unzip": ("unzip -t -q", lambda u: ["unzip", "-t", "-q", u.zip_path])}


def run_unpack(mode, sets, pcgtool, env, scratch, rounds):
    """Each tool on each set, in turns; ratios are taken within each round, then their median."""
    target = os.path.join(scratch, "unpacked")
    commands = unpack_commands(mode, pcgtool, target)
    rows = []
    for unpacked in sets:
        seconds = {name: [] for name in commands}
        names = list(commands)
        for round_number in range(rounds):
            shift = round_number % len(names)
            for name in names[shift:] + names[:shift]:
                # Every run starts from an empty folder and a disk with nothing
                # left to write from the run before, untimed.
                remove_path(target)
                os.makedirs(target)
                os.sync()
                log = os.path.join(scratch, f"{mode}-{name}.log")
                try:
                    wall, _, _ = run_pipeline([commands[name][1](unpacked)], scratch, env, os.devnull, log)
                except RuntimeError as error:
                    sys.exit(f"run_bench: {commands[name][0]} failed on {unpacked.name}: {error}\n{tail(log)}")
                seconds[name].append(wall)
        remove_path(target)
        for name in names:
            ratios = {other: statistics.median(ours / theirs for ours, theirs in zip(seconds["pcgtool"],
                                                                                   seconds[other]))
                      for other in names if other != "pcgtool"}
            row = {"set": unpacked.name, "files": unpacked.count, "input_bytes": unpacked.input_bytes,
                   "tool": commands[name][0], "name": name, "rounds": rounds,
                   "median_s": statistics.median(seconds[name]),
                   "us_per_file": statistics.median(seconds[name]) / unpacked.count * 1e6,
                   "ratios": ratios if name == "pcgtool" else {}}
            rows.append(row)
            print(f"  {mode} {unpacked.name:<12} {row['tool']:<16} {row['median_s']:8.3f} s", flush=True)
    print(f"\n{mode} ({rounds} rounds each; ours/theirs is the median of each round's ratio)")
    header = (f"{'set':<12} {'files':>7} {'tool':<16} {'median s':>9} {'us/file':>8} {'ours/theirs':>24}")
    print(header)
    print("-" * len(header))
    for row in rows:
        versus = ", ".join(f"{ratio:.2f} x {other}" for other, ratio in row["ratios"].items())
        print(f"{row['set']:<12} {row['files']:>7} {row['tool']:<16} {row['median_s']:9.3f} "
              f"{row['us_per_file']:8.1f} {versus:>24}")
    return rows, unpack_goals(mode, rows)


def unpack_goals(mode, rows):
    goals = []
    for row in rows:
        if row["name"] != "pcgtool":
            continue
        if mode == "extract" and row["set"] == "small files":
            for other, goal in (("unzip", GOAL_EXTRACT_VS_UNZIP), ("tar", GOAL_EXTRACT_VS_TAR)):
                if other in row["ratios"]:
                    ratio = row["ratios"][other]
                    goals.append((f"extract of {row['files']} small files / {other} = {ratio:.2f} "
                                  f"(goal <= {goal})", ratio <= goal))
        if mode == "verify" and "unzip" in row["ratios"]:
            ratio = row["ratios"]["unzip"]
            goals.append((f"verify of the {row['set']} / unzip -t = {ratio:.2f} (goal <= {GOAL_VERIFY_VS_UNZIP})",
                          ratio <= GOAL_VERIFY_VS_UNZIP))
    return goals


def unpack_sets(work, env, crateloom, count):
    """The corpus and `count` small files, each packed three ways; the small files' folder is removed after."""
    corpus = corpus_job(work, env)
    sets = [pack_for_unpacking(corpus, crateloom, work, "corpus", "corpus", [corpus.files_folder])]
    folder = os.path.join(work, "unpack-small")
    remove_path(folder)
    os.makedirs(folder)
    print(f"unpack: generating {count} small files ...", flush=True)
    relatives = generate_small_files(folder, count)
    entries = [(relative, make_corpus.DEVICE_FOLDER + relative[len("files/"):].replace("/", "\\"))
               for relative in relatives]
    project = os.path.join(folder, "Small.vtp")
    make_corpus.write_project(project, "Small", entries, 1)
    small = Job("small files", folder, project, "Small.pcg", "files", relatives,
                sum(os.path.getsize(os.path.join(folder, relative)) for relative in relatives),
                scratch_of(work), env)
    try:
        sets.append(pack_for_unpacking(small, crateloom, work, "small files", "small", ["files"]))
    finally:
        remove_path(folder)
    return sets


def machine_description():
    """The processor, its count and the kernel: figures hold only for the machine they ran on."""
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo", encoding="ascii", errors="replace") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = ""
    try:
        with open("/proc/meminfo", encoding="ascii") as info:
            kib = int(info.readline().split()[1])
            memory = f", {kib / (1 << 20):.0f} GiB memory"
    except (OSError, ValueError, IndexError):
        pass
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else 0.0
    return (f"{model}, {os.cpu_count()} CPU(s){memory}, Linux {os.uname().release}, "
            f"load average {load:.1f} at the start")


# ---- set-up ---------------------------------------------------------------------------------

def ensure_crateloom(path, build):
    if os.path.isfile(path) and os.access(path, os.X_OK):
        return path
    if not build:
        sys.exit(f"run_bench: {path} does not exist; build it (cmake --build build --target crateloom) "
                 "or pass --build")
    build_dir = os.path.join(REPO, "build")
    print(f"building crateloom in {build_dir} ...", flush=True)
    if not os.path.isfile(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", REPO, "-B", build_dir, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True)
    subprocess.run(["cmake", "--build", build_dir, "--target", "crateloom", "-j2"], check=True)
    if not os.path.isfile(path):
        sys.exit(f"run_bench: the build did not produce {path}")
    return path


def ensure_tools(names):
    names = {"zip" if name == "zip6" else name for name in names}
    missing = sorted({TOOL_PACKAGES[name] for name in names
                      if name in TOOL_PACKAGES and shutil.which(name) is None})
    if ("gzip" in names or "pigz" in names) and shutil.which("tar") is None:
        missing.append("tar")
    if not os.access(TIME, os.X_OK):
        missing.append(TIME_PACKAGE)
    if not missing:
        return
    if os.geteuid() != 0 or shutil.which("apt-get") is None:
        sys.exit(f"run_bench: missing tools; install: {' '.join(missing)}")
    print(f"installing {' '.join(missing)} ...", flush=True)
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends"] + missing, check=True)


def pin_cpus(count):
    """Runs this script and every tool on the first `count` CPUs it may use."""
    allowed = sorted(os.sched_getaffinity(0))
    if count <= 0 or count >= len(allowed):
        return len(allowed)
    os.sched_setaffinity(0, allowed[:count])
    return count


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog=__doc__.split("\n\n", 1)[1])
    parser.add_argument("--mode", default="corpus",
                        help="corpus, large, huge, many, rebuild, random, extract, verify, tree, or all (default: corpus)")
    parser.add_argument("--rounds", type=int, default=5, help="rounds per tool (default: 5)")
    parser.add_argument("--huge-rounds", type=int, default=1, help="rounds for the 1 GiB file (default: 1)")
    parser.add_argument("--many-rounds", type=int, default=3, help="rounds per many-files project (default: 3)")
    parser.add_argument("--many-counts", default=",".join(str(count) for count in MANY_COUNTS),
                        help="file counts of the many-files projects (default: %(default)s)")
    parser.add_argument("--crateloom", default=os.path.join(REPO, "build", "app", "crateloom"),
                        help="the crateloom executable (default: %(default)s)")
    parser.add_argument("--build", action="store_true", help="build crateloom first when it is missing")
    parser.add_argument("--pcgtool", default=os.path.join(REPO, "build", "tools", "pcgtool", "pcgtool"),
                        help="the pcgtool executable for extract and verify (default: %(default)s)")
    parser.add_argument("--tree-bench", default=os.path.join(REPO, "build", "bench", "crateloom_tree_bench"),
                        help="the window driver of the tree mode (default: %(default)s)")
    parser.add_argument("--unpack-files", type=int, default=UNPACK_FILES,
                        help="small files that extract and verify unpack (default: %(default)s)")
    parser.add_argument("--tools", default=None,
                        help="comma-separated subset of " + ",".join(ALL_TOOLS) +
                             " (default: all for corpus, crateloom for large, huge and many)")
    parser.add_argument("--large-mb", type=int, default=320, help="size of the large project (default: 320)")
    parser.add_argument("--huge-mib", type=int, default=1024, help="size of the huge file (default: 1024)")
    parser.add_argument("--random-mib", type=int, default=256, help="size of the random file (default: 256)")
    parser.add_argument("--cpus", type=int, default=2, help="CPUs to run on, 0 for all (default: 2)")
    parser.add_argument("--work", default=make_corpus.default_work_folder(),
                        help="work folder (default: %(default)s)")
    parser.add_argument("--json", help="also write the results to this file")
    parser.add_argument("--check", action="store_true", help="exit with 1 when a goal is not met")
    args = parser.parse_args()
    modes = list(MODE_TOOLS) if args.mode == "all" else args.mode.split(",")
    for mode in modes:
        if mode not in MODE_TOOLS:
            parser.error(f"unknown mode {mode}")
    if args.rounds < 1 or args.huge_rounds < 1 or args.many_rounds < 1:
        parser.error("rounds must be at least 1")
    try:
        args.counts = [int(count) for count in args.many_counts.split(",") if count]
    except ValueError:
        parser.error("--many-counts takes numbers")
    args.modes = modes
    return args


def run_tree(driver):
    """Runs bench/tree_bench.sh with `driver`; rows of its key=value lines and the goals."""
    if not os.access(driver, os.X_OK):
        sys.exit(f"run_bench: {driver} does not exist; build with -DCRATELOOM_BUILD_BENCH=ON")
    env = dict(os.environ, CRATELOOM_BUILD_DIR=os.path.dirname(os.path.dirname(os.path.abspath(driver))))
    output = subprocess.run([os.path.join(REPO, "bench", "tree_bench.sh")], env=env, check=True,
                            capture_output=True, text=True).stdout
    rows = []
    for line in output.splitlines():
        what, _, rest = line.partition(" ")
        if "=" not in rest:
            continue
        row = {"work": what}
        for pair in rest.split():
            key, _, value = pair.partition("=")
            row[key] = float(value)
        rows.append(row)
        print("  " + line)
    goals = []
    # Add Folder reads each file's status for its size: the walk that does so
    # too is its floor (the names-only walk is printed beside it).
    walk = next((row for row in rows if row["work"] == "walk-status"), None) or \
        next((row for row in rows if row["work"] == "walk"), None)
    for row in rows:
        if row["work"] == "delete" and row["entries_before"] >= 100000:
            goals.append((f"delete {row['entries_before']:,.0f} selected entries in {row['seconds']:.3f} s "
                          f"(goal <= {TREE_DELETE_GOAL_SECONDS} s)", row["seconds"] <= TREE_DELETE_GOAL_SECONDS))
        if row["work"] == "add-folder":
            ratio = (f", {row['seconds'] / walk['seconds']:.1f} x the {walk['work']}"
                     if walk and walk["seconds"] > 0 else "")
            goals.append((f"Add Folder into {row['entries_before']:,.0f} entries in {row['seconds']:.3f} s{ratio} "
                          f"(goal <= {TREE_ADD_GOAL_SECONDS} s)", row["seconds"] <= TREE_ADD_GOAL_SECONDS))
    return rows, goals


def large_sizes(total_mb):
    """Four files of 40, 30, 20 and 10 percent of the total."""
    total = total_mb * 1000 * 1000
    return [total * share // 100 for share in (40, 30, 20, 10)]


def record_goals(report, mode, rows, goals, **facts):
    """Prints a mode's goals, met or not, and keeps the mode's rows and goals
    (and any further facts about its job) in the JSON report; gives back the goals."""
    for text, met in goals:
        print(f"  {'met    ' if met else 'NOT MET'} {text}")
    print()
    report["modes"][mode] = {**facts, "rows": rows, "goals": [{"goal": text, "met": met} for text, met in goals]}
    return goals


def main():
    args = parse_args()
    chosen = {}
    for mode in args.modes:
        if mode in UNPACK_MODES:
            chosen[mode] = MODE_TOOLS[mode]  # always against their peers
            continue
        if args.tools:
            names = [name for name in args.tools.split(",") if name]
            unknown = [name for name in names
                       if name not in ALL_TOOLS + REBUILD_TOOL_NAMES + CROSSING_TOOL_NAMES + ["zip6", "cp"]]
            if unknown:
                sys.exit(f"run_bench: unknown tool {', '.join(unknown)}")
        else:
            names = DEFAULT_TOOLS.get(mode, ["crateloom"])
        chosen[mode] = [name for name in names if name in MODE_TOOLS[mode]]
    needed = {name for names in chosen.values() for name in names}
    unpacking = any(mode in UNPACK_MODES for mode in args.modes)
    if unpacking:
        needed |= {"zip", "tar"}  # the peers' archives are made with them
    crateloom = os.path.abspath(args.crateloom)
    if needed & (set(ENCODERS) | set(REBUILD_TOOL_NAMES) | set(CROSSING_TOOL_NAMES)) or unpacking:
        crateloom = ensure_crateloom(crateloom, args.build)
    pcgtool = os.path.abspath(args.pcgtool)
    if unpacking and not os.access(pcgtool, os.X_OK):
        sys.exit(f"run_bench: {pcgtool} does not exist; build it (cmake --build build --target pcgtool)")
    ensure_tools(needed)
    cpus = pin_cpus(args.cpus)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    env = isolated_env(work)
    tools = make_tools(crateloom, work, cpus)
    machine = machine_description()
    print(f"{cpus} CPU(s) used of: {machine}")
    print(f"work folder {work}, crateloom {crateloom}")

    report = {"cpus": cpus, "machine": machine, "modes": {}}
    all_goals = []
    unpack = None
    for mode in args.modes:
        if mode in UNPACK_MODES:
            if unpack is None:
                unpack = unpack_sets(work, env, crateloom, args.unpack_files)
            rows, goals = run_unpack(mode, unpack, pcgtool, env, scratch_of(work), args.rounds)
            all_goals += record_goals(report, mode, rows, goals)
            continue
        if mode == "tree":
            rows, goals = run_tree(os.path.abspath(args.tree_bench))
            all_goals += record_goals(report, mode, rows, goals)
            continue
        if mode == "many":
            rows, goals = run_many(work, env, [tools[name] for name in chosen[mode]], args.many_rounds,
                                   args.counts)
            all_goals += record_goals(report, mode, rows, goals)
            continue
        if mode == "corpus":
            job = corpus_job(work, env)
            rounds = args.rounds
        elif mode == "large":
            job = generated_job("large", work, env, large_sizes(args.large_mb))
            rounds = args.rounds
        elif mode in ("rebuild", "crossing"):
            job = rebuild_job(work, env)
            rounds = args.rounds
        elif mode == "random":
            job = random_job(work, env, args.random_mib)
            rounds = args.rounds
        else:
            job = generated_job("huge", work, env, [args.huge_mib * MIB])
            rounds = args.huge_rounds
        try:
            results = run_rounds(job, [tools[name] for name in chosen[mode]], rounds)
        finally:
            if mode != "corpus":
                remove_path(job.folder)
        rows = summarize(job, [tools[name] for name in chosen[mode]], results)
        print_table(job, rows)
        goals = goal_lines(mode, job, rows)
        all_goals += record_goals(report, mode, rows, goals, files=len(job.file_list), input_bytes=job.input_bytes)
    print_memory_growth(report["modes"])
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(report, out, indent=1)
    if args.check and not all(met for _, met in all_goals):
        sys.exit(1)


if __name__ == "__main__":
    main()
