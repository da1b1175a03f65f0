#!/usr/bin/env bash
# What the benchmarks need beyond the build: makeself, to compare against,
# and strace, which counts the system calls of the installer and of tar.
set -euo pipefail
command -v makeself >/dev/null && command -v strace >/dev/null && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends makeself strace >/dev/null
