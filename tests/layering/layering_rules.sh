#!/usr/bin/env bash
# Fails when a source file reaches across the project's floors:
#  - the core floors (no widgets there; the core library does not link them) include QtWidgets
#    or a header of the UI library;
#  - widgets/ or theme/ include screens/ or app/;
#  - logic/ or models/ include services/ or core/ (the controller and the application state);
#  - models/ or platform/ include logic/ (records and the machine's interfaces sit below the
#    computations over them);
#  - base/ includes anything of the project outside base/.
# Usage: layering_rules.sh <src folder> [QtWidgets include folder]
#        layering_rules.sh --self-test <src folder> [QtWidgets include folder]
set -u

check() {
    local src=$1 widgets_dir=$2 bad=0 file line inc
    local widget_headers=""
    if [ -d "$widgets_dir" ]; then
        widget_headers=$(ls "$widgets_dir" | grep -E '^Q[A-Za-z]+$' | tr '\n' ' ')
    fi
    report() { echo "$1: $2 ($3)"; bad=1; }
    while IFS= read -r hit; do
        file=${hit%%:*}; rest=${hit#*:}; line=${rest%%:*}; inc=${rest#*:}
        rel=${file#"$src"/}
        floor=${rel%%/*}
        [[ $inc =~ include[[:space:]]*[\<\"]([^\">]+) ]] || continue
        name=${BASH_REMATCH[1]}
        case $floor in
        base|core|models|modules|services|platform|logic)
            case $name in
            QtWidgets|QtWidgets/*) report "$rel:$line" "$name" "no widgets in the core floors" ;;
            app/*|theme/*|widgets/*|screens/*) report "$rel:$line" "$name" "the core floors never include the UI library" ;;
            Q*)
                if [[ " $widget_headers " == *" $name "* ]]; then
                    report "$rel:$line" "$name" "no widgets in the core floors"
                fi ;;
            esac ;;
        esac
        case $floor in
        widgets|theme)
            case $name in
            screens/*|app/*) report "$rel:$line" "$name" "widgets and theme never include screens or app" ;;
            esac ;;
        esac
        case $floor in
        logic|models)
            case $name in
            services/*|core/*) report "$rel:$line" "$name" "logic and models never include services or core" ;;
            esac ;;
        esac
        case $floor in
        models|platform)
            case $name in
            logic/*) report "$rel:$line" "$name" "models and platform never include logic" ;;
            esac ;;
        esac
        case $floor in
        base)
            # Project headers are named by their floor folder ("platform/clock.h").
            top=${name%%/*}
            if [ "$top" != base ] && [[ " $project_floors " == *" $top "* ]]; then
                report "$rel:$line" "$name" "base includes nothing of the project beyond itself"
            fi ;;
        esac
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.cpp' "$src")
    return $bad
}

# The folders of the real source tree, which name the project's own headers.
floors_of() { find "$1" -mindepth 1 -maxdepth 1 -type d -printf '%f ' 2>/dev/null; }

widgets_default=$(ls -d /usr/include/*/qt6/QtWidgets /usr/include/qt6/QtWidgets 2>/dev/null | head -n 1)

if [ "${1:-}" = "--self-test" ]; then
    # Each planted include must be caught; the untouched tree must pass.
    src=$2; widgets_dir=${3:-$widgets_default}
    project_floors=$(floors_of "$src")
    check "$src" "$widgets_dir" >/dev/null || { echo "self-test: the tree itself breaks the rules"; exit 1; }
    planted=(
        "logic/zz_planted.cpp|#include \"services/sync_service.h\""
        "models/zz_planted.h|#include \"core/app_controller.h\""
        "logic/zz_planted.h|#include \"core/report_outbox.h\""
        "models/zz_planted.cpp|#include \"core/sync_run.h\""
        "models/zz_planted.h|#include \"logic/permissions.h\""
        "platform/zz_planted.h|#include \"logic/map_geometry.h\""
        "base/zz_planted.cpp|#include \"platform/clock.h\""
        "base/zz_planted.h|#include \"models/team_data.h\""
        "widgets/zz_planted.cpp|#include \"screens/shell/shell.h\""
        "theme/zz_planted.cpp|#include \"app/app_scope.h\""
        "services/zz_planted.cpp|#include <QLabel>"
        "core/zz_planted.cpp|#include <QtWidgets/QWidget>"
        "base/zz_planted.cpp|#include \"widgets/kit/card.h\""
    )
    status=0
    for entry in "${planted[@]}"; do
        path=${entry%%|*}; text=${entry#*|}
        tmp=$(mktemp -d)
        mkdir -p "$tmp/$(dirname "$path")"
        printf '%s\n' "$text" >"$tmp/$path"
        if check "$tmp" "$widgets_dir" >/dev/null; then
            echo "self-test: not caught: $path: $text"
            status=1
        fi
        rm -rf "$tmp"
    done
    [ $status -eq 0 ] && echo "self-test: every planted include was caught"
    exit $status
fi

src=${1:?usage: layering_rules.sh <src folder>}
project_floors=$(floors_of "$src")
check "$src" "${2:-$widgets_default}" && echo "layering rules hold"
