#!/usr/bin/env bash
# Installs every Debian 12 package the build, the editor and the tests need.
# Idempotent and non-interactive: packages already present are skipped.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-svg-dev libqt6opengl6-dev
  qt6-shadertools-dev qt6-qpa-plugins qt6-5compat-dev qt6-image-formats-plugins
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-templates qml6-module-qtquick-dialogs qml6-module-qtqml qml6-module-qtqml-models
  qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtquick-shapes qml6-module-qt5compat-graphicaleffects
  qml6-module-qtcore qml6-module-qt-labs-settings qml6-module-qt-labs-platform qml6-module-qt-labs-folderlistmodel
  qml6-module-qt-labs-qmlmodels
  # media
  libavcodec-dev libavformat-dev libavfilter-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  libsdl2-dev libraw-dev libheif-dev libheif-examples libjpeg-dev
  # libraries
  libcurl4-openssl-dev libminizip-dev zlib1g-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libxxhash-dev
  libssl-dev libx11-dev
  # OpenGL function loader and the shader validator of the shader contract test
  libepoxy-dev glslang-tools
  # tests and benchmarks; clang and its sanitizer runtimes build the fuzz targets
  libgtest-dev libgmock-dev libbenchmark-dev zip unzip clang libclang-rt-14-dev
  # audio engine: time stretch and classical noise suppression
  librubberband-dev libspeexdsp-dev
  # headless display, OpenGL and fonts
  xvfb xauth libgl1-mesa-dri libegl1 libegl-mesa0 libgl-dev libegl-dev
  fontconfig fonts-dejavu-core fonts-noto-core fonts-noto-ui-core fonts-noto-cjk fonts-inter fonts-bebas-neue
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# A machine that just booted may be running unattended upgrades: wait for the
# package manager's locks instead of failing on the first command.
LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
LOCK_WAIT_SECONDS=${JX_APT_LOCK_WAIT:-900}
wait_for_package_locks() {
  local waited=0 said=0
  while lslocks -n -o PATH 2>/dev/null | grep -qxF -e "${LOCKS[0]}" -e "${LOCKS[1]}" -e "${LOCKS[2]}" -e "${LOCKS[3]}"; do
    if [ "$said" -eq 0 ]; then
      echo "setup: another package manager holds the dpkg/apt lock (unattended upgrades?); waiting up to ${LOCK_WAIT_SECONDS}s"
      said=1
    fi
    if [ "$waited" -ge "$LOCK_WAIT_SECONDS" ]; then
      echo "setup: the dpkg/apt lock is still held after ${LOCK_WAIT_SECONDS}s; giving up" >&2
      exit 1
    fi
    sleep 5
    waited=$((waited + 5))
  done
}

echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# apt itself also waits for the dpkg lock, in case another run takes it between our check and apt's.
APT_WAIT=(-o "DPkg::Lock::Timeout=${LOCK_WAIT_SECONDS}")
wait_for_package_locks
$SUDO apt-get "${APT_WAIT[@]}" update -qq
wait_for_package_locks
$SUDO apt-get "${APT_WAIT[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
