#!/bin/sh
# The exchange files' type as a GIO desktop sees it: the MIME file installed
# into a scratch data home, an exported file typed as ours, other XML files
# (another program's <document> included) left as application/xml.
set -eu
MIME_XML=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/mime/packages"
cp "$MIME_XML" "$scratch/mime/packages/org.velk.Tolvane.xml"
update-mime-database "$scratch/mime" >/dev/null 2>&1
printf '<?xml version="1.0" encoding="utf-8"?>\n<recipe cid="vlk" version="1.0.0">\n  <title>Soup</title>\n</recipe>\n' >"$scratch/A-12-Soup.xml"
printf '<?xml version="1.0" encoding="utf-8"?>\n<meal cid="vlk" version="1.0.0">\n  <title>Lunch</title>\n</meal>\n' >"$scratch/Lunch.xml"
printf '<?xml version="1.0"?>\n<document><author>Someone</author></document>\n' >"$scratch/foreign.xml"
printf '<?xml version="1.0"?>\n<config><a/></config>\n' >"$scratch/config.xml"
fail=0
expect() {
  got=$(XDG_DATA_HOME="$scratch" XDG_DATA_DIRS=/usr/share gio info -a standard::content-type "$scratch/$1" |
        sed -n 's/.*standard::content-type: //p')
  if [ "$got" != "$2" ]; then
    echo "$1: $got, expected $2"
    fail=1
  fi
}
expect A-12-Soup.xml application/x-tolvane-exchange+xml
expect Lunch.xml application/x-tolvane-exchange+xml
expect foreign.xml application/xml
expect config.xml application/xml
exit $fail
