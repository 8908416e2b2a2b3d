#!/bin/sh
# Message catalogues of the vantra toolbox.
#
#   locales/update.sh                  extract the template locales/vantra.pot from the
#                                      sources and merge it into every locales/*.po
#   locales/update.sh --template OUT   only write the freshly extracted template to OUT
#
# A message belongs to the catalogue when it is the argument of _() or
# vantra_gettext() (dgettext in the "vantra" domain), or the format of
# vantra::fatal(), which translates its format itself. Messages written
# without these ("%s: No more memory.\n", the Harwell-Boeing reader's texts)
# stay untranslated and out of the catalogue.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

# Directories whose sources carry translated messages.
source_dirs="gateway api sparse spblas precond nrsor mv solvers host common"

# Header fields from the toolbox description.
field() { sed -n "s/^$1:[[:space:]]*//p" "$root/DESCRIPTION" | head -n 1; }
version=$(field Version)
maintainer=$(field Maintainer)

extract() {
  out=$1
  list=$(mktemp)
  trap 'rm -f "$list"' EXIT
  (cd "$root" && for d in $source_dirs; do
     [ -d "$d" ] && find "$d" -type f \( -name '*.cpp' -o -name '*.h' \)
   done | LC_ALL=C sort) >"$list"
  # -k drops xgettext's default keywords: a plain gettext() would look up the
  # host's domain, not ours, so it is no message of this catalogue.
  (cd "$root" && xgettext --language=C++ --from-code=UTF-8 \
     -k --keyword=_ --keyword=vantra_gettext --keyword=dgettext:2 --keyword=fatal --keyword=vantra::fatal \
     --add-comments=TRANSLATORS: --add-location=file --sort-by-file \
     --copyright-holder="${maintainer:-vantra}" --package-name=vantra --package-version="${version:-0}" \
     --msgid-bugs-address="${maintainer:-vantra}" \
     --files-from="$list" --output=- ) >"$out.tmp"
  # Keep the header stable across runs that change no message.
  sed -e '1s/.*/# Message template of the vantra toolbox./' \
      -e 's/^"POT-Creation-Date: .*\\n"$/"POT-Creation-Date: \\n"/' \
      -e 's/^"Content-Type: text\/plain; charset=CHARSET\\n"$/"Content-Type: text\/plain; charset=UTF-8\\n"/' \
      "$out.tmp" >"$out"
  rm -f "$out.tmp"
}

if [ "${1:-}" = "--template" ]; then
  [ $# -eq 2 ] || { echo "usage: $0 [--template OUT]" >&2; exit 2; }
  extract "$2"
  exit 0
fi
[ $# -eq 0 ] || { echo "usage: $0 [--template OUT]" >&2; exit 2; }

extract "$here/vantra.pot"
count=$(msgattrib --no-obsolete "$here/vantra.pot" | grep -c '^msgid ' || true)
echo "vantra.pot: $((count - 1)) messages"
for po in "$here"/*.po; do
  [ -f "$po" ] || continue
  msgmerge --quiet --update --backup=none --add-location=file --sort-by-file "$po" "$here/vantra.pot"
  msgfmt --check --statistics -o /dev/null "$po"
done
