#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
#   VANTRA_WITH_SCILAB=0   without Scilab (no toolbox module, no Scilab tests)
#   VANTRA_WITH_HELP=0     without the full Scilab that builds the help
#   VANTRA_WITH_MPI=0      without PETSc and Open MPI (no distributed back end)
set -euo pipefail
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libblas-dev
          liblapack-dev gettext clang libclang-rt-14-dev)
if [[ "${VANTRA_WITH_SCILAB:-1}" == "1" ]]; then
  packages+=(scilab-cli scilab-include locales)
  # The help jar and the HTML pages need the full Scilab (Java), run under a
  # virtual display; scilab-doc holds Scilab's own help, which its help
  # browser needs to open ours.
  if [[ "${VANTRA_WITH_HELP:-1}" == "1" ]]; then
    packages+=(scilab scilab-doc xvfb)
  fi
fi
# The distributed back end: PETSc (with its Open MPI) and mpirun for its tests.
if [[ "${VANTRA_WITH_MPI:-1}" == "1" ]]; then
  packages+=(petsc-dev openmpi-bin)
fi
# The peers of the side-by-side benchmark (bench/lsq), never needed by the build.
if [[ "${VANTRA_WITH_PEERS:-0}" == "1" ]]; then
  packages+=(libeigen3-dev libsuitesparse-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The French catalogue is tested in Scilab under the fr_FR locale.
if [[ "${VANTRA_WITH_SCILAB:-1}" == "1" ]] && command -v localedef >/dev/null 2>&1; then
  if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
    localedef -i fr_FR -f UTF-8 fr_FR.UTF-8 || echo "warning: could not generate the fr_FR.UTF-8 locale"
  fi
fi
