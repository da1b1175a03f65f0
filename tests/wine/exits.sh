#!/usr/bin/env bash
# The user's own ways out under Wine: Exit or Escape on the path dialog, the
# agreement refused or closed from its system menu, Exit on the checklist.
# Each ends quietly with nothing copied, no key in the classes root and no
# group.
source "$(dirname "$0")/lib/common.bash"

path='dialog 200 "VLRK Install - Windows"'
agreement='dialog 210 "Viewlark License Agreement"'
checklist='dialog 240 "Viewlark Installation"'
while IFS='|' read -r script seen; do
  run_setup "$script"
  expect_status 1 # the user left before anything was written
  # shellcheck disable=SC2086 # the names of the lines, one a word
  eval "expect_transcript $seen"
  expect_same_as_emulated
  [ ! -e "$DRIVE_C/VLRK" ] || fail "$script: C:\\VLRK was made"
  [ -z "$(reg_defaults 'HKCR\Viewlark' 'HKCR\.gif')" ] || fail "$script: the classes root changed"
  [ -z "$(group_folder Viewlark)" ] || fail "$script: a group was made"
done <<'CASES'
exit_path.script|"$path"
escape_path.script|"$path"
refuse_agreement.script|"$path" "$agreement"
close_agreement.script|"$path" "$agreement"
exit_checklist.script|"$path" "$agreement" "$checklist"
CASES
echo ok
