#!/usr/bin/python3
"""The install mode of a program built with an update key, run as the
administrator's pkexec runs it: `veskora setup TARGET -` with the signature
file and the package on its standard input.

    keyed_install_table.py BUILD_DIR [--require]

BUILD_DIR holds the keyed build (app/veskora) and the private key it was
built for (update-key.pem), as scripts/test makes them. Without them the
table is skipped (exit 77), or fails with --require. Packages are signed
with OpenSSL as docs/environment.md tells the maker to.
"""

import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

SKIP = 77


def project_version(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            m = re.match(r"CMAKE_PROJECT_VERSION:\w+=(.*)", line.strip())
            if m:
                return m.group(1)
    raise SystemExit("no project version in " + build + "/CMakeCache.txt")


def newer(version):
    parts = [int(p) for p in version.split(".")]
    parts[-1] += 1
    return ".".join(map(str, parts))


def older(version):
    """The last non-zero part one lower, the parts after it high."""
    parts = [int(p) for p in version.split(".")]
    for i in range(len(parts) - 1, -1, -1):
        if parts[i] > 0:
            parts[i] -= 1
            parts[i + 1:] = [9999] * (len(parts) - i - 1)
            return ".".join(map(str, parts))
    raise SystemExit("no version is older than " + version)


def sign(work, key, package, version):
    """The signature file of docs/environment.md's recipe."""
    path = os.path.join(work, "veskora.zip")
    with open(path, "wb") as f:
        f.write(package)
    digest = subprocess.run(["sha256sum", path], check=True, capture_output=True, text=True).stdout.split()[0]
    manifest = "version=%s\nsha256=%s\n" % (version, digest)
    with open(os.path.join(work, "manifest"), "w", encoding="ascii", newline="") as f:
        f.write(manifest)
    subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", os.path.join(work, "manifest"),
                    "-out", os.path.join(work, "manifest.bin")], check=True)
    with open(os.path.join(work, "manifest.bin"), "rb") as f:
        signature = f.read().hex()
    return (manifest + "signature=%s\n" % signature).encode("ascii")


def package_of(program):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        z.writestr("veskora", program)
    return buffer.getvalue()


def main():
    args = [a for a in sys.argv[1:] if a != "--require"]
    require = "--require" in sys.argv[1:]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(args[0])
    program_path = os.path.join(build, "app", "veskora")
    key = os.path.join(build, "update-key.pem")
    if not (os.path.isfile(program_path) and os.path.isfile(key)):
        print("no keyed build in %s (app/veskora and update-key.pem)" % build, file=sys.stderr)
        return 1 if require else SKIP

    version = project_version(build)
    with open(program_path, "rb") as f:
        old_program = f.read()
    new_program = old_program + b"\nnew build\n"
    new_package = package_of(new_program)
    other_key_dir = tempfile.mkdtemp()
    other_key = os.path.join(other_key_dir, "other.pem")
    subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", other_key], check=True,
                   capture_output=True)

    # (what, origin.txt beside the program or None, signed version, key,
    #  None when installed, else what the refusal says)
    cases = [
        ("a correctly signed newer release", None, newer(version), key, None),
        ("an older release, honestly signed", None, older(version), key, "which is not newer than"),
        ("the running version re-signed", None, version, key, "which is not newer than"),
        ("a newer release signed with another key", None, newer(version), other_key, "does not match"),
        ("a packager's tag \"debian 12\", a newer release", "debian 12\n", newer(version), key, None),
        ("a packager's tag \"debian 12\", the same version", "debian 12\n", version, key, "which is not newer than"),
    ]
    failures = []
    for what, origin, signed, signing_key, says in cases:
        work = tempfile.mkdtemp(prefix="veskora-keyed-")
        try:
            folder = os.path.join(work, "opt")
            os.mkdir(folder)
            os.mkdir(os.path.join(work, "config"))
            target = os.path.join(folder, "veskora")
            shutil.copyfile(program_path, target)
            os.chmod(target, 0o755)
            if origin is not None:
                with open(os.path.join(folder, "origin.txt"), "w", encoding="utf-8") as f:
                    f.write(origin)
            signature = sign(work, signing_key, new_package, signed)
            framed = str(len(signature)).encode() + b"\n" + signature + new_package
            env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"), LC_ALL="C",
                       QT_QPA_PLATFORM="offscreen", TMPDIR=work)
            run = subprocess.run([target, "setup", target, "-"], input=framed, capture_output=True, env=env,
                                 timeout=120)
            with open(target, "rb") as f:
                now = f.read()
            backup = os.path.join(folder, "veskora_previous")
            stderr = run.stderr.decode("utf-8", "replace")
            problems = []
            if says is None:
                if run.returncode != 0:
                    problems.append("exit status %d: %s" % (run.returncode, stderr.strip()))
                if now != new_program:
                    problems.append("the target is not the new program")
                if not os.path.isfile(backup) or open(backup, "rb").read() != old_program:
                    problems.append("the old program is not kept as veskora_previous")
                if os.stat(target).st_mode & 0o777 != 0o755:
                    problems.append("the new program lost the old one's mode")
            else:
                if run.returncode == 0:
                    problems.append("installed, exit status 0")
                if says not in stderr:
                    problems.append("stderr does not say %r: %s" % (says, stderr.strip()))
                if now != old_program:
                    problems.append("the target changed")
                if os.path.exists(backup):
                    problems.append("a backup was written")
            print("%-55s %s" % (what, "ok" if not problems else "FAILED"))
            for p in problems:
                print("    " + p)
            if problems:
                failures.append(what)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(other_key_dir, ignore_errors=True)
    if failures:
        print("%d of %d cases failed" % (len(failures), len(cases)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
