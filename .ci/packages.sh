#!/usr/bin/env bash
# CI for the release packages (make package, package-windows, package-arm64). Runs as root on a
# Debian machine, needs no standard input, and installs what it lacks with apt-get.
#   Debian package  installed with apt-get; the installed program, run from the PATH on the
#                   installed example record, writes the same table as the build's own program;
#                   the manual page renders without warnings; lintian reports no errors. The
#                   package is removed again however the script ends.
#   Windows zip     unzipped into an empty folder; the .exe there, run under Wine on the record
#                   beside it, writes the same table, and so does run_all.bat beside it.
#   arm64 package   its control data and contents match the amd64 package's, its Depends line
#                   (written by hand) still matches the computed one, and its program needs no
#                   newer library versions than the amd64 one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export DEBIAN_FRONTEND=noninteractive

fail() { echo "packages: FAIL: $*" >&2; exit 1; }
step() { echo "== packages: $*"; }

need=()
command -v make >/dev/null || need+=(make)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v lintian >/dev/null || need+=(lintian)
command -v man >/dev/null || need+=(man-db)
command -v unzip >/dev/null || need+=(unzip)
command -v wine >/dev/null || need+=(wine wine64)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
command -v aarch64-linux-gnu-g++ >/dev/null || need+=(g++-aarch64-linux-gnu)
if [ ${#need[@]} -gt 0 ]; then
  step "installing ${need[*]}"
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
fi

version=$(sed -n 's/^project(respx_7waves VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in the project() line of CMakeLists.txt"
arch=$(dpkg --print-architecture)
deb=respx-7waves_${version}_${arch}.deb
deb_arm64=respx-7waves_${version}_arm64.deb
zip=respx_7waves-${version}-win64.zip
pkg=respx-7waves
answers='quake33.csv\n0.05\nspectra.csv\n'

tmp=$(mktemp -d)
export WINEDEBUG=-all WINEPREFIX="$root/build-windows/wineprefix"
cleanup() {
  local status=$?
  if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
    step "removing $pkg"
    apt-get purge -y -qq "$pkg" >/dev/null || status=1
  fi
  if [ -d "$WINEPREFIX" ] && command -v wineserver >/dev/null; then
    wineserver -k 2>/dev/null || true  # this prefix's server only
  fi
  rm -rf "$tmp"
  if [ "$status" = 0 ]; then echo "packages: all checks passed"; fi
  exit "$status"
}
trap cleanup EXIT

# run_program DIR PROGRAM...: answers the three questions in DIR (which holds quake33.csv);
# the console output goes to DIR/stdout, the table to DIR/spectra.csv.
run_program() {
  local dir=$1
  shift
  (cd "$dir" && printf "$answers" | "$@" >stdout) || fail "$* exited with status $? in $dir"
  [ "$(wc -l <"$dir/spectra.csv")" = 2992 ] || fail "$dir/spectra.csv is not a 2,992-line table"
}

# --- The build's own program writes the reference table.
rm -f "$deb" "$deb_arm64" "$zip"
step "make package"
make --no-print-directory package >"$tmp/make-package.log" 2>&1 ||
  { cat "$tmp/make-package.log"; fail "make package"; }
[ -f "$deb" ] || fail "make package made no $deb"
mkdir "$tmp/built"
cp examples/quake33.csv "$tmp/built/"
run_program "$tmp/built" "$root/build/bin/respx_7waves"

# --- The Debian package, installed.
step "apt-get install ./$deb"
apt-get install -y -qq "./$deb" >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; fail "install"; }
[ "$(command -v respx_7waves)" = /usr/bin/respx_7waves ] ||
  fail "respx_7waves on the PATH is $(command -v respx_7waves || echo missing)"
example=/usr/share/respx-7waves/examples/quake33.csv
cmp "$example" examples/quake33.csv || fail "the installed example differs from examples/"
mkdir "$tmp/installed"
cp "$example" "$tmp/installed/"
run_program "$tmp/installed" respx_7waves
cmp "$tmp/installed/spectra.csv" "$tmp/built/spectra.csv" ||
  fail "the installed program's table differs from the build's"
cmp "$tmp/installed/stdout" "$tmp/built/stdout" ||
  fail "the installed program's dialogue differs from the build's"
[ -f /usr/share/respx-7waves/viewer/spectra.html ] || fail "the viewer is not installed"
[ "$(command -v respx_gather)" = /usr/bin/respx_gather ] || fail "respx_gather is not installed"
respx_gather --version | grep -qx "respx_gather $version" || fail "respx_gather --version"

step "man --warnings"
page=/usr/share/man/man1/respx_7waves.1.gz
if [ ! -f "$page" ]; then
  # Some images tell dpkg to leave out /usr/share/man; check the page in the package instead.
  echo "packages: $page was not installed here (dpkg path-exclude?); checking the packaged page"
  dpkg-deb -x "$deb" "$tmp/deb"
  page=$tmp/deb$page
elif [ "$(man -w respx_7waves)" != "$page" ]; then
  fail "man -w respx_7waves does not find $page"
fi
for page in "$page" "${page%/respx_7waves.1.gz}/respx_gather.1.gz"; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" \
    >/dev/null 2>"$tmp/man.err" || fail "man could not render $page"
  [ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err"; fail "$page renders with warnings"; }
done

step "lintian $deb"
lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' |
  tee "$tmp/lintian.txt" || true
if grep -q '^E: ' "$tmp/lintian.txt"; then fail "lintian reports errors"; fi
[ -s "$tmp/lintian.txt" ] || echo "lintian: no errors, no warnings"

# --- The Windows zip, unzipped into an empty folder and run under Wine.
step "make package-windows"
make --no-print-directory package-windows >"$tmp/make-windows.log" 2>&1 ||
  { cat "$tmp/make-windows.log"; fail "make package-windows"; }
[ -f "$zip" ] || fail "make package-windows made no $zip"
mkdir "$tmp/zip"
unzip -q "$zip" -d "$tmp/zip"
folder=$tmp/zip/respx_7waves-${version}-win64
zip_files=(respx_7waves.exe respx_gather.exe respx_gather.1 README.txt LICENSES.txt run_all.bat
  quake33.csv spectra.html)
for f in "${zip_files[@]}"; do
  [ -f "$folder/$f" ] || fail "$zip holds no respx_7waves-${version}-win64/$f"
done
[ "$(cd "$tmp/zip" && find . -type f | wc -l)" = ${#zip_files[@]} ] ||
  fail "$zip holds files beyond the ${#zip_files[@]}"
for f in README.txt LICENSES.txt run_all.bat; do
  if grep -qv $'\r$' "$folder/$f"; then fail "$f in $zip has a line not ending in CR LF"; fi
done
cmp "$folder/quake33.csv" examples/quake33.csv || fail "the zip's example differs from examples/"
step "wine respx_7waves.exe"
run_program "$folder" wine respx_7waves.exe
cmp "$folder/spectra.csv" "$tmp/built/spectra.csv" || fail "the .exe's table differs from the build's"
cmp "$folder/stdout" "$tmp/built/stdout" || fail "the .exe's dialogue differs from the build's"
(cd "$folder" && wine respx_gather.exe --version | tr -d '\r' | grep -qx "respx_gather $version") ||
  fail "respx_gather.exe --version"
step "wine cmd /c run_all.bat"  # from a folder of records, finding the .exe beside itself
mkdir "$tmp/records"
cp "$folder/quake33.csv" "$tmp/records/"
(cd "$tmp/records" && wine cmd /c "$(winepath -w "$folder/run_all.bat")" 0.05 >/dev/null) ||
  fail "the zip's run_all.bat failed"
cmp "$tmp/records/t/quake33.csv" "$tmp/built/spectra.csv" || fail "run_all.bat's table differs"

# --- The arm64 package from the cross build.
step "make package-arm64"
make --no-print-directory package-arm64 >"$tmp/make-arm64.log" 2>&1 ||
  { cat "$tmp/make-arm64.log"; fail "make package-arm64"; }
[ -f "$deb_arm64" ] || fail "make package-arm64 made no $deb_arm64"
dpkg-deb --info "$deb_arm64"
for field in Package Version Architecture Depends; do
  value=$(dpkg-deb -f "$deb_arm64" "$field")
  case $field in
    Package) want=$pkg ;;
    Version) want=$version ;;
    Architecture) want=arm64 ;;
    Depends) want=$(dpkg-deb -f "$deb" Depends) ;;
  esac
  [ "$value" = "$want" ] ||
    fail "$deb_arm64: $field is '$value', expected '$want' (the Depends line is in cmake/packaging.cmake)"
done
# The same paths with the same modes and owners as the amd64 package.
listing() { dpkg-deb --contents "$1" | awk '{print $1, $2, $6}'; }
dpkg-deb --contents "$deb_arm64"
diff <(listing "$deb") <(listing "$deb_arm64") || fail "$deb_arm64 holds other files than $deb"
# The packaged program: an arm64 ELF that asks for no newer libraries than the amd64 one (the
# C library's oldest symbol versions differ by architecture, so only its newest is compared).
mkdir "$tmp/arm64" "$tmp/amd64"
dpkg-deb -x "$deb_arm64" "$tmp/arm64"
dpkg-deb -x "$deb" "$tmp/amd64"
readelf -h "$tmp/arm64/usr/bin/respx_7waves" | grep -q 'Machine: *AArch64' ||
  fail "$deb_arm64 holds no arm64 program"
needs() {
  local versions
  versions=$(readelf -V --wide "$1" | grep -o 'Name: [A-Z_]*[0-9.]*' | cut -d' ' -f2 | sort -u)
  grep -v '^GLIBC_' <<<"$versions"
  grep '^GLIBC_' <<<"$versions" | sort -V | tail -n 1
}
for program in respx_7waves respx_gather; do
  diff <(needs "$tmp/amd64/usr/bin/$program") <(needs "$tmp/arm64/usr/bin/$program") ||
    fail "the arm64 $program needs other library versions than the amd64 one: update Depends"
  diff <(readelf -d "$tmp/amd64/usr/bin/$program" | grep NEEDED | awk '{print $NF}') \
    <(readelf -d "$tmp/arm64/usr/bin/$program" | grep NEEDED | awk '{print $NF}') ||
    fail "the arm64 $program needs other libraries than the amd64 one: update Depends"
done

ls -l "$deb" "$deb_arm64" "$zip"
