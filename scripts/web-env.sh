# Sourced by the browser-build scripts (after scripts/bootstrap.sh has installed
# Debian's emscripten): what emscripten's tools need on this kind of machine.
#
# emcc runs its JavaScript steps with node; a node from outside Debian does not
# look in Debian's module folder, where emscripten's acorn and friends live.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
NODE_BIN=$(command -v node || echo /usr/bin/node)
export NODE_BIN
# emcc is a Python program: Debian's python3 starts it directly (a version
# manager's shim in front of python3 costs a second per call).
if [ -x /usr/bin/python3 ]; then
  export EMSDK_PYTHON=/usr/bin/python3
fi
