#!/usr/bin/env python3
"""Writes a project of many entries that share four small sources.

    make_many_project.py FOLDER ENTRIES

FOLDER/Many.vtp and FOLDER/files/s0.txt to s3.txt; the benchmarks that open,
build or edit a large project start from it.
"""
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(os.path.join(folder, "files"))
for i in range(4):
    with open(os.path.join(folder, "files", f"s{i}.txt"), "w") as f:
        f.write(f"source {i}\n" * 10)
head = """[Fileoptions]
Encrypt=1
Compress=1
Format=1
[Info]
Name=Many
VersionStr=1.0
CommentStr=
Wrap=0
Build=0
BuildDir=checked/
WrapDir=built/
File=Many.pcg
TotalFileSize=0
ExtraSize=0
TotalPackageSize=0
Processor=ALL
Platform=PPC
Osver=5.0-6.0
VendorName=
Type=0
Prompt=0
PromptMsg=
PromptTimeout=10
[Files]"""
lines = [head]
for i in range(1, count + 1):
    lines.append(f"File{i}Src=files\\s{i % 4}.txt\nFile{i}Path=\\Program Files\\Many\\d{i // 1000}\\f{i}.txt\n"
                 f"File{i}Flags=1\nFile{i}Type=0\nFile{i}Params=\nFile{i}Uninst=")
with open(os.path.join(folder, "Many.vtp"), "w", newline="\r\n") as f:
    f.write("\n".join(lines) + "\n")
