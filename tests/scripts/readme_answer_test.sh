#!/usr/bin/env bash
# Runs the README's answer function, as its walk-through gives it, on a request as the program mails it, and
# checks that the reply it puts into the inbox is one that Quorin reads as a person's: from the recipient, to the
# form's mailbox, with the answers filled in and without the request's Auto-Submitted line, since a reply that
# says a program sent it is stored but never verified.
set -uo pipefail
readme=${1:-$(cd "$(dirname "$0")/../.." && pwd)/README.md}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The function's lines, as a reader copies them from the walk-through.
sed -n '/^       answer() {/,/^       }$/p' "$readme" | sed 's/^       //' >"$root/answer.sh"
grep -q '^answer() {' "$root/answer.sh" || { echo "FAIL: no answer function in $readme" >&2; exit 1; }

mail="$root/mail"
mkdir -p "$mail/outbox/new" "$mail/inbox/tmp" "$mail/inbox/new"
printf '%s\r\n' 'Date: Tue, 05 Jan 2027 06:16:35 +0000' 'From: survey@example.org' \
    'To: "ann@example.org" <ann@example.org>' 'Subject: Staff Survey: a few questions' \
    'Message-ID: <qn1@example.org>' 'MIME-Version: 1.0' 'Auto-Submitted: auto-generated' \
    'Content-Type: text/plain; charset=us-ascii' '' 'Department: [  ]' \
    'Auto-Submitted: this line of the text stays' >"$mail/outbox/new/1.request"

(
    cd "$root" && export mail && . ./answer.sh &&
        answer ann@example.org 's/Department: \[  \]/Department: [Sales]/'
) || fail "the function failed"

reply=$(ls "$mail"/inbox/new/* 2>/dev/null | head -n 1)
[ -n "$reply" ] || { echo "FAIL: no reply in the inbox" >&2; exit 1; }
headers=$(sed -n '1,/^\r$/p' "$reply")
body=$(sed '1,/^\r$/d' "$reply")
grep -q $'^From: ann@example.org\r$' <<<"$headers" || fail "not from the recipient: $headers"
grep -q $'^To: survey@example.org\r$' <<<"$headers" || fail "not to the form's mailbox: $headers"
grep -q $'^Subject: Re: Staff Survey' <<<"$headers" || fail "no reply subject: $headers"
grep -qi '^Auto-Submitted:' <<<"$headers" && fail "the reply says a program sent it: $headers"
grep -q 'Department: \[Sales\]' <<<"$body" || fail "the answer is not filled in: $body"
grep -q 'Auto-Submitted: this line of the text stays' <<<"$body" || fail "the text lost a line: $body"
[ -z "$(ls "$mail/inbox/tmp")" ] || fail "the reply stayed in tmp"

if [ "$failures" -gt 0 ]; then
    echo "0 passed, 1 failed"
    exit 1
fi
echo "1 passed, 0 failed"
