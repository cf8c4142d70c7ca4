#!/usr/bin/env bash
# The shipped files: a staged `make install`, the Debian package unpacked into a scratch
# root, each with its binaries run from there, and the man pages through groff's warnings.
# Usage: check_packaging.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
scratch=$(mktemp -d /tmp/taltu-packaging-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "packaging: $*" >&2; exit 1; }

# Man pages: groff -wall prints every warning on standard error.
for page in "$src"/man/*.1; do
  warnings=$(groff -wall -mandoc -Tutf8 "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "groff warns about $(basename "$page"): $warnings"
done

# A staged install under a prefix of our own.
make -C "$src" --no-print-directory install BUILD="$build" PREFIX=/opt/taltu DESTDIR="$scratch/stage" >/dev/null
for f in bin/taltuchk bin/taltuchk-mkboard share/man/man1/taltuchk.1 \
         share/man/man1/taltuchk-mkboard.1 share/doc/taltuchk/README.md share/doc/taltuchk/HACKING.md; do
  [ -f "$scratch/stage/opt/taltu/$f" ] || fail "make install did not install $f"
done
runs() { local out; out=$("$1" --version) && [ "${out%%$'\n'*}" = "TaltuChk v1.0" ]; }
runs "$scratch/stage/opt/taltu/bin/taltuchk" || fail "the installed taltuchk does not run"
# The maker names itself as it was installed, in its usage and in every line it writes.
names_itself() {
  local out status=0
  out=$("$1" 2>&1) || status=$?
  [ "$status" = 2 ] && [ "$out" = "taltuchk-mkboard: no directory given
usage: taltuchk-mkboard DIR [--users N] [--seed S] [--shuffled-inf] [--force]   (N: 0 to 65535)" ]
}
# Installed, the documents link to nothing that is not installed: each link is a web
# address, a section of its own, or a file installed beside it.
doc_links_hold() {
  local dir=$1 doc target bad=""
  for doc in "$dir"/*.md; do
    while IFS= read -r target; do
      case "$target" in '#'*|http://*|https://*) continue ;; esac
      [ -f "$dir/${target%%#*}" ] || bad="$bad $(basename "$doc") -> $target"
    done < <(grep -oE '\]\([^)]*\)' "$doc" | sed 's/^](//; s/)$//')
  done
  [ -z "$bad" ] || { echo "links to missing files:$bad" >&2; return 1; }
  grep -q '](HACKING.md)' "$dir/README.md"
}
names_itself "$scratch/stage/opt/taltu/bin/taltuchk-mkboard" ||
  fail "the installed taltuchk-mkboard does not name itself so"
out=$("$scratch/stage/opt/taltu/bin/taltuchk-mkboard" "$scratch/board" --users 3) ||
  fail "the installed taltuchk-mkboard does not run"
[ "$out" = "taltuchk-mkboard: wrote a board of 3 users to $scratch/board" ] ||
  fail "the installed taltuchk-mkboard says: $out"
doc_links_hold "$scratch/stage/opt/taltu/share/doc/taltuchk" ||
  fail "the installed documents link to files that are not installed"
"$scratch/stage/opt/taltu/bin/taltuchk" --check "$scratch/board" >/dev/null ||
  fail "the installed taltuchk cannot check the board taltuchk-mkboard wrote"
# Uninstall from the same staged root removes every installed file there, and only there.
make -C "$src" --no-print-directory uninstall BUILD="$build" DESTDIR="$scratch/stage" >/dev/null
left=$(find "$scratch/stage" -type f)
[ -z "$left" ] || fail "make uninstall left: $left"

# The Debian package: its control fields and files, then its binary from an unpacked root.
(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/taltuchk_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libtinfo6; do
  case "$depends" in *"$lib"*) ;; *) fail "the package does not depend on $lib" ;; esac
done
expected="./usr/bin/taltuchk
./usr/bin/taltuchk-mkboard
./usr/share/doc/taltuchk/HACKING.md
./usr/share/doc/taltuchk/README.md
./usr/share/man/man1/taltuchk-mkboard.1
./usr/share/man/man1/taltuchk.1"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$expected" ] || fail "the package holds: $files"
dpkg-deb -x "$deb" "$scratch/root"
runs "$scratch/root/usr/bin/taltuchk" || fail "the packaged taltuchk does not run"
names_itself "$scratch/root/usr/bin/taltuchk-mkboard" || fail "the packaged taltuchk-mkboard does not name itself so"
doc_links_hold "$scratch/root/usr/share/doc/taltuchk" ||
  fail "the packaged documents link to files that are not installed"
echo "packaging: install, package and man pages as expected"
