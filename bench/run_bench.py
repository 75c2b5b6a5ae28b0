#!/usr/bin/env python3
"""Times the batch build `crateloom -b` against the common archivers.

Modes (--mode, several may be joined with commas, or "all"):

  corpus  the fixed corpus of real files (make_corpus.py): crateloom -b, zip -9 -r,
          tar | gzip -9, tar | pigz -9 -p 2 and gcab -c -z on the same files,
          alternating, N rounds each; prints the ratio of our time to each of theirs.
  large   a project of a few large generated files (default 320 MB in four
          files, mixed compressibility, deterministic): throughput and peak memory.
  huge    one generated 1 GiB file: peak memory, which must not grow with the
          size of a source file or of the package.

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

# Goals the corpus and huge modes check (on 2 cores).
GOAL_VS_ZIP = 0.5
GOAL_VS_PIGZ = 0.85
GOAL_HUGE_PEAK_MIB = 64

# Debian packages that provide the tools, installed on demand.
TOOL_PACKAGES = {"zip": "zip", "pigz": "pigz", "gcab": "gcab", "gzip": "gzip", "tar": "tar"}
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

    def __init__(self, name, label, make_commands, output_of, stdout_is_output):
        self.name = name
        self.label = label
        self.make_commands = make_commands        # (job) -> list of argv lists
        self.output_of = output_of                # (job) -> output path
        self.stdout_is_output = stdout_is_output  # the last command writes the output to stdout

    def run(self, job):
        output = self.output_of(job)
        remove_path(output)
        if self.name == "crateloom":
            remove_path(os.path.join(job.folder, make_corpus.CHECK_FOLDER, job.package))
        stdout_path = output if self.stdout_is_output else os.path.join(job.scratch, self.name + ".out")
        log_path = os.path.join(job.scratch, self.name + ".log")
        try:
            seconds, cpu, peak_kib = run_pipeline(self.make_commands(job), job.folder, job.env,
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


def make_tools(crateloom):
    def archive(job, extension):
        return os.path.join(job.scratch, "out." + extension)

    return {
        "crateloom": Tool("crateloom", "crateloom -b",
                          lambda job: [[crateloom, "-b", job.project]],
                          lambda job: os.path.join(job.folder, make_corpus.OUTPUT_FOLDER, job.package),
                          stdout_is_output=False),
        "zip": Tool("zip", "zip -9 -r",
                    lambda job: [["zip", "-9", "-r", "-q", archive(job, "zip"), job.files_folder]],
                    lambda job: archive(job, "zip"), stdout_is_output=False),
        "gzip": Tool("gzip", "tar | gzip -9",
                     lambda job: [["tar", "-cf", "-", job.files_folder], ["gzip", "-9"]],
                     lambda job: archive(job, "gzip.tar.gz"), stdout_is_output=True),
        "pigz": Tool("pigz", "tar | pigz -9 -p 2",
                     lambda job: [["tar", "-cf", "-", job.files_folder], ["pigz", "-9", "-p", "2"]],
                     lambda job: archive(job, "pigz.tar.gz"), stdout_is_output=True),
        "gcab": Tool("gcab", "gcab -c -z",
                     lambda job: [["gcab", "-c", "-z", archive(job, "cab")] + job.file_list],
                     lambda job: archive(job, "cab"), stdout_is_output=False),
    }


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
                             ("XDG_DATA_HOME", "data"), ("TMPDIR", "tmp")):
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
        entries = [(path, make_corpus.device_path_for(path.split("/", 1)[1])) for path in summary["files"]]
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
    for row in rows:
        row["ours_over_theirs"] = ours["median_s"] / row["median_s"] if ours and row["median_s"] > 0 else None
    return rows


def print_table(job, rows):
    print(f"\n{job.name}: {len(job.file_list)} file(s), {job.input_bytes / 1e6:.1f} MB in")
    header = (f"{'tool':<20} {'median s':>9} {'MB/s':>8} {'CPU s':>8} {'output MB':>10} "
              f"{'out/in':>7} {'peak RSS MiB':>13} {'ours/theirs':>12}")
    print(header)
    print("-" * len(header))
    for row in rows:
        ratio = "" if row["name"] == "crateloom" or row["ours_over_theirs"] is None \
            else f"{row['ours_over_theirs']:.2f}"
        print(f"{row['tool']:<20} {row['median_s']:9.2f} {row['mb_per_s']:8.1f} {row['cpu_s']:8.2f} "
              f"{row['output_bytes'] / 1e6:10.2f} {row['output_bytes'] / job.input_bytes:7.3f} "
              f"{row['peak_rss_mib']:13.1f} {ratio:>12}")


def goal_lines(mode, job, rows):
    """(text, met) for each goal that this mode's rows can judge."""
    by_name = {row["name"]: row for row in rows}
    if "crateloom" not in by_name:
        return []
    lines = []
    if mode == "corpus":
        for name, goal in (("zip", GOAL_VS_ZIP), ("pigz", GOAL_VS_PIGZ)):
            if name in by_name:
                ratio = by_name[name]["ours_over_theirs"]
                lines.append((f"build time / {by_name[name]['tool']} time = {ratio:.2f} (goal <= {goal})",
                              ratio <= goal))
    if mode == "huge":
        peak = by_name["crateloom"]["peak_rss_mib"]
        gib = 1 << 30
        size = f"{job.input_bytes / gib:g} GiB" if job.input_bytes >= gib else f"{job.input_bytes / MIB:g} MiB"
        lines.append((f"peak RSS for one {size} file = {peak:.1f} MiB (goal < {GOAL_HUGE_PEAK_MIB} MiB)",
                      peak < GOAL_HUGE_PEAK_MIB))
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
    parser.add_argument("--mode", default="corpus", help="corpus, large, huge, or all (default: corpus)")
    parser.add_argument("--rounds", type=int, default=5, help="rounds per tool (default: 5)")
    parser.add_argument("--huge-rounds", type=int, default=1, help="rounds for the 1 GiB file (default: 1)")
    parser.add_argument("--crateloom", default=os.path.join(REPO, "build", "app", "crateloom"),
                        help="the crateloom executable (default: %(default)s)")
    parser.add_argument("--build", action="store_true", help="build crateloom first when it is missing")
    parser.add_argument("--tools", default=None,
                        help="comma-separated subset of crateloom,zip,gzip,pigz,gcab "
                             "(default: all for corpus, crateloom for large and huge)")
    parser.add_argument("--large-mb", type=int, default=320, help="size of the large project (default: 320)")
    parser.add_argument("--huge-mib", type=int, default=1024, help="size of the huge file (default: 1024)")
    parser.add_argument("--cpus", type=int, default=2, help="CPUs to run on, 0 for all (default: 2)")
    parser.add_argument("--work", default=make_corpus.default_work_folder(),
                        help="work folder (default: %(default)s)")
    parser.add_argument("--json", help="also write the results to this file")
    parser.add_argument("--check", action="store_true", help="exit with 1 when a goal is not met")
    args = parser.parse_args()
    modes = ["corpus", "large", "huge"] if args.mode == "all" else args.mode.split(",")
    for mode in modes:
        if mode not in ("corpus", "large", "huge"):
            parser.error(f"unknown mode {mode}")
    if args.rounds < 1 or args.huge_rounds < 1:
        parser.error("rounds must be at least 1")
    args.modes = modes
    return args


def large_sizes(total_mb):
    """Four files of 40, 30, 20 and 10 percent of the total."""
    total = total_mb * 1000 * 1000
    return [total * share // 100 for share in (40, 30, 20, 10)]


def main():
    args = parse_args()
    all_tools = ["crateloom", "zip", "gzip", "pigz", "gcab"]
    chosen = {}
    for mode in args.modes:
        if args.tools:
            names = [name for name in args.tools.split(",") if name]
            unknown = [name for name in names if name not in all_tools]
            if unknown:
                sys.exit(f"run_bench: unknown tool {', '.join(unknown)}")
        else:
            names = all_tools if mode == "corpus" else ["crateloom"]
        chosen[mode] = ["crateloom"] if mode == "huge" else names
    needed = {name for names in chosen.values() for name in names}
    crateloom = os.path.abspath(args.crateloom)
    if "crateloom" in needed:
        crateloom = ensure_crateloom(crateloom, args.build)
    ensure_tools(needed)
    cpus = pin_cpus(args.cpus)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    env = isolated_env(work)
    tools = make_tools(crateloom)
    print(f"{cpus} CPU(s), work folder {work}, crateloom {crateloom}")

    report = {"cpus": cpus, "modes": {}}
    all_goals = []
    for mode in args.modes:
        if mode == "corpus":
            job = corpus_job(work, env)
            rounds = args.rounds
        elif mode == "large":
            job = generated_job("large", work, env, large_sizes(args.large_mb))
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
        for text, met in goals:
            print(f"  {'met    ' if met else 'NOT MET'} {text}")
        print()
        all_goals += goals
        report["modes"][mode] = {"files": len(job.file_list), "input_bytes": job.input_bytes,
                                 "rows": rows, "goals": [{"goal": text, "met": met} for text, met in goals]}
    print_memory_growth(report["modes"])
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(report, out, indent=1)
    if args.check and not all(met for _, met in all_goals):
        sys.exit(1)


if __name__ == "__main__":
    main()
