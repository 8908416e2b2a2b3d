#!/bin/sh
# Assembles the installable toolbox archive from a build folder, in the layout
# Scilab's module manager (atoms) installs:
#   vantra/DESCRIPTION, LICENSE, CHANGELOG.md, loader.sce, etc/vantra.start,
#   etc/vantra.quit, lib/libvantra_scilab.so, locales/<ll_CC>/LC_MESSAGES/vantra.mo,
#   macros/ (vantralib: vantra_version), jar/scilab_en_US_help.jar,
#   help/en_US/*.xml, demos/
#   scripts/toolbox_archive.sh <source root> <build dir> <output dir>
# Prints the path of the archive <output dir>/vantra_<version>.bin.x86_64.linux.tar.gz.
# The help jar is required; set VANTRA_ARCHIVE_WITHOUT_HELP=1 to package without it.
set -eu
src=$1
build=$2
out=$3
version=$(sed -n 's/^Version: *//p' "$src/DESCRIPTION" | head -n 1)
for f in "$build/lib/libvantra_scilab.so" "$build/macros/lib"; do
  [ -f "$f" ] || { echo "toolbox archive: $f is missing (is Scilab installed? build first)" >&2; exit 1; }
done
jar="$build/jar/scilab_en_US_help.jar"
if [ ! -f "$jar" ] && [ "${VANTRA_ARCHIVE_WITHOUT_HELP:-0}" != "1" ]; then
  echo "toolbox archive: $jar is missing: install the full scilab package (and xvfb) and build again" >&2
  exit 1
fi
stage="$out/stage"
root="$stage/vantra"
rm -rf "$stage"
mkdir -p "$root/etc" "$root/lib" "$root/macros" "$root/help/en_US" "$root/demos"
cp "$src/DESCRIPTION" "$src/LICENSE" "$src/CHANGELOG.md" "$src/loader.sce" "$root/"
cp "$src/etc/vantra.start" "$src/etc/vantra.quit" "$root/etc/"
cp "$build/lib/libvantra_scilab.so" "$root/lib/"
cp "$build/macros/lib" "$build/macros/"*.bin "$build/macros/"*.sci "$root/macros/"
cp "$src/help/en_US/"*.xml "$root/help/en_US/"
cp "$src/demos/"*.sce "$root/demos/"
for mo in "$build"/locales/*/LC_MESSAGES/vantra.mo; do
  [ -f "$mo" ] || continue
  lang_dir=$(dirname "$(dirname "$mo")")
  mkdir -p "$root/locales/$(basename "$lang_dir")/LC_MESSAGES"
  cp "$mo" "$root/locales/$(basename "$lang_dir")/LC_MESSAGES/"
done
if [ -f "$jar" ]; then
  mkdir -p "$root/jar"
  cp "$jar" "$root/jar/"
fi
archive="$out/vantra_${version}.bin.x86_64.linux.tar.gz"
rm -f "$archive"
tar -C "$stage" -czf "$archive" vantra
rm -rf "$stage"
echo "$archive"
