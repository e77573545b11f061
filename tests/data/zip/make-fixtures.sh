#!/bin/bash
# Makes the ZIP fixtures of the archive reader tests with independent
# writers: Debian's zip and Python's zipfile (the system interpreter).
# Run from anywhere; rewrites content/ and the *.zip files beside this script.
set -euo pipefail
cd "$(dirname "$0")"
export TZ=UTC LC_ALL=C

rm -rf content && mkdir content
printf 'Hello, world!\n' > content/hello.txt
/usr/bin/python3 - <<'PY'
words = "statement account payee memo amount balance cheque transfer deposit".split()
with open("content/lorem.txt", "w") as f:
    for i in range(400):
        f.write(" ".join(words[(i * 7 + j) % len(words)] for j in range(i % 9 + 1)) + f" {i}\n")
with open("content/binary.bin", "wb") as f:
    f.write(bytes((i * 131 + (i >> 8)) & 0xFF for i in range(3000)))
PY
touch -d '2024-03-05 14:30:08' content/*

rm -f ./*.zip
(cd content && zip -q -X -0 ../zip-stored.zip hello.txt lorem.txt binary.bin)
(cd content && zip -q -X -9 ../zip-deflated-9.zip hello.txt lorem.txt binary.bin)
# From a pipe into a pipe: local sizes 0xFFFFFFFF with a ZIP64 local extra
# field and a data descriptor; the entry is named "-".
zip -q -X - - < content/lorem.txt | cat > zip-streamed-pipe.zip
(cd content && zip -q -X -P secret ../zip-encrypted.zip hello.txt)

/usr/bin/python3 - <<'PY'
import io, zipfile

class Unseekable(io.RawIOBase):
    """Output that cannot seek back, so zipfile writes data descriptors."""
    def __init__(self):
        self.data = bytearray()
    def writable(self):
        return True
    def write(self, b):
        self.data += b
        return len(b)

def entry(name, method):
    info = zipfile.ZipInfo(name, date_time=(2024, 3, 5, 14, 30, 8))
    info.compress_type = method
    return info

out = Unseekable()
with zipfile.ZipFile(out, "w") as z:
    for name in ("hello.txt", "lorem.txt", "binary.bin"):
        with open("content/" + name, "rb") as f, z.open(entry(name, zipfile.ZIP_DEFLATED), "w") as w:
            w.write(f.read())
open("python-descriptors.zip", "wb").write(out.data)

# Names: one in UTF-8 (flag bit 11), one in code page 437 (no flag; the byte
# 0x80 is C-cedilla there), and a folder entry.
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w") as z:
    folder = entry("dir/", zipfile.ZIP_STORED)
    folder.external_attr = (0o40755 << 16) | 0x10  # the MS-DOS directory attribute
    z.writestr(folder, b"")
    z.writestr(entry("dir/Grüße-utf8.txt", zipfile.ZIP_DEFLATED), b"utf-8 name\n")
    z.writestr(entry("dir/@-cp437.txt", zipfile.ZIP_STORED), b"cp437 name\n")
data = buf.getvalue().replace(b"dir/@-cp437.txt", b"dir/\x80-cp437.txt")
open("python-names.zip", "wb").write(data)
PY
ls -l ./*.zip
