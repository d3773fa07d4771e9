#!/bin/sh
# Builds the Debian package from a built tree, checks its control data (the
# dependencies dpkg-shlibdeps found), installs it into a scratch root and
# starts its programs from there.
set -eu
BUILD=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$BUILD" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/*.deb)
dpkg-deb -I "$deb" >"$scratch/info"
fail=0
# The package names of the Depends field, one a line.
sed -n 's/^ Depends: //p' "$scratch/info" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' >"$scratch/depends"
for pkg in libc6 libstdc++6 libgcc-s1 libqt6core6 libsqlcipher0 libqt6webenginecore6-bin; do
  if ! grep -Fx "$pkg" "$scratch/depends" >/dev/null; then
    echo "Depends lacks $pkg"
    fail=1
  fi
done
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log"; exit 1; }
for f in usr/bin/tolv usr/bin/tolv_recipes_v2 usr/bin/tolv_v1_import usr/share/mime/packages/org.velk.Tolvane.xml \
         usr/share/applications/org.velk.Tolvane.desktop usr/share/man/man1/tolv.1 \
         usr/share/bash-completion/completions/tolv usr/share/zsh/vendor-completions/_tolv; do
  [ -e "$root/$f" ] || { echo "missing $f"; fail=1; }
done
"$root/usr/bin/tolv" --version >/dev/null || { echo "tolv does not start"; fail=1; }
# The converter starts and ends at once (status 2: no version-1 folder).
rc=0
TOLVANE_DATA_DIR="$scratch/data/" TOLVANE_CONFIG="$scratch/none.ini" QT_QPA_PLATFORM=offscreen \
  "$root/usr/bin/tolv_v1_import" --headless >/dev/null 2>&1 || rc=$?
[ $rc -le 2 ] || { echo "tolv_v1_import does not start ($rc)"; fail=1; }
exit $fail
