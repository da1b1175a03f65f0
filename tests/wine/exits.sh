#!/usr/bin/env bash
# The user's own ways out under Wine: Exit on the path dialog, the agreement
# closed from its system menu, Exit on the checklist. Each ends quietly with
# nothing copied, no key in the classes root and no group.
source "$(dirname "$0")/lib/common.bash"

check_nothing_done() {
  expect_status 0
  expect_same_as_host
  [ ! -e "$DRIVE_C/VLRK" ] || fail "$1: C:\\VLRK was made"
  [ -z "$(reg_defaults 'HKCR\Viewlark' 'HKCR\.gif')" ] || fail "$1: the classes root changed"
  [ -z "$(group_folder Viewlark)" ] || fail "$1: a group was made"
}

run_setup exit_path.script
expect_transcript 'dialog 200 "VLRK Install - Windows"'
check_nothing_done "exit on the path dialog"

run_setup close_agreement.script
expect_transcript 'dialog 200 "VLRK Install - Windows"' 'dialog 210 "Viewlark License Agreement"'
check_nothing_done "agreement closed"

run_setup exit_checklist.script
expect_transcript 'dialog 200 "VLRK Install - Windows"' 'dialog 210 "Viewlark License Agreement"' \
  'dialog 240 "Viewlark Installation"'
check_nothing_done "exit on the checklist"
echo ok
