#!/usr/bin/env bash
# Fails when a source file waits on a signal with QCoro's own wait (qCoro(object, &Class::signal)):
# that wait is never resumed once its sender is destroyed, and its coroutine stays suspended for
# good. Waits on signals go through untilSignal (base/until_signal.h), which the sender's end ends.
# Usage: signal_wait_rule.sh <src folder>
#        signal_wait_rule.sh --self-test <src folder>
set -u

pattern='qCoro[[:space:]]*\([^;]*,[[:space:]]*&[[:space:]]*[A-Za-z_][A-Za-z_0-9:]*::[A-Za-z_]'

check() { ! grep -rnE --include='*.h' --include='*.cpp' "$pattern" "$1"; }

if [ "${1:-}" = "--self-test" ]; then
    src=$2
    check "$src" >/dev/null || { echo "self-test: the tree itself breaks the rule"; exit 1; }
    planted=(
        "co_await qCoro(job, &QKeychain::Job::finished, bound);"
        "const auto done = co_await qCoro(socket.data(), &QWebSocket::disconnected);"
        "co_await qCoro(this,&Locator::answered);"
    )
    status=0
    for text in "${planted[@]}"; do
        tmp=$(mktemp -d)
        printf '%s\n' "$text" >"$tmp/zz_planted.cpp"
        if check "$tmp" >/dev/null; then
            echo "self-test: not caught: $text"
            status=1
        fi
        rm -rf "$tmp"
    done
    [ $status -eq 0 ] && echo "self-test: every planted wait was caught"
    exit $status
fi

check "${1:?usage: signal_wait_rule.sh <src folder>}" && echo "every wait on a signal ends with its sender"
