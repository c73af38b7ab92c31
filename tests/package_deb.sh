#!/usr/bin/env bash
# The Debian package: named kolvane-ppc-control_<version>_<arch>.deb, its
# dependencies name the package of every Qt library the programs link,
# avrdude is recommended, it holds exactly what the install step installs, and
# the manual pages and bash completions are among that.
set -euo pipefail
: "${KOLVANE_BUILD_DIR:?}" "${KOLVANE_VERSION:?}"
tmp="$(mktemp -d /tmp/kolvane-deb.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cd "$KOLVANE_BUILD_DIR"
cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb="$tmp/out/kolvane-ppc-control_${KOLVANE_VERSION}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$tmp/out")"

# What the install step installs, under the package's prefix.
DESTDIR="$tmp/stage" cmake --install "$KOLVANE_BUILD_DIR" --prefix /usr >/dev/null
(cd "$tmp/stage" && find . -type f -o -type l | sort) >"$tmp/installed"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$tmp/packed"
[ -s "$tmp/installed" ] || fail "the install step installed nothing"
diff -u "$tmp/installed" "$tmp/packed" || fail "package contents differ from the install step"

# Every Qt library that an installed program links comes from a package
# that the package depends on.
depends="$(dpkg-deb -f "$deb" Depends)"
checked=0
while read -r program; do
    file "$program" | grep -q ELF || continue
    for lib in $(ldd "$program" | awk '/libQt5/ {print $3}'); do
        owner="$(dpkg -S "$(readlink -f "$lib")" | head -n1 | cut -d: -f1)"
        [ -n "$owner" ] || fail "no package owns $lib"
        grep -qE "(^|, )$owner( |,|$)" <<<"$depends" ||
            fail "$(basename "$program") links $(basename "$lib") from $owner; Depends: $depends"
        checked=$((checked + 1))
    done
done < <(find "$tmp/stage/usr/bin" -type f)
[ "$checked" -ge 5 ] || fail "only $checked Qt libraries found linked"

# The manual pages and completions, where man and bash-completion look, and
# each page renders from the package.
for program in kolvane-ppc kolvane-ppc-control; do
    for file in "./usr/share/man/man1/$program.1" "./usr/share/bash-completion/completions/$program"; do
        grep -qxF "$file" "$tmp/packed" || fail "the package lacks $file"
    done
done
mkdir "$tmp/unpacked"
dpkg-deb -x "$deb" "$tmp/unpacked"
MANWIDTH=80 man -M "$tmp/unpacked/usr/share/man" kolvane-ppc >"$tmp/man.txt" 2>&1 || true
grep -qx 'EXIT STATUS' "$tmp/man.txt" || fail "man kolvane-ppc does not render from the package: $(head -3 "$tmp/man.txt")"

recommends="$(dpkg-deb -f "$deb" Recommends)"
grep -qE '(^|, )avrdude( |,|$)' <<<"$recommends" || fail "avrdude not recommended: $recommends"
echo "package $(basename "$deb") checked: $checked Qt library links, $(wc -l <"$tmp/packed") files"
