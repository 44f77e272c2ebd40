#!/usr/bin/env python3
"""A sendmail-compatible command for the journeys: smtp_sendmail.py HOST:PORT [-t] [-i] [-f SENDER] [RECIPIENT...]

Reads one message from standard input and hands it to the SMTP server at HOST:PORT. With -t the recipients are
taken from the message's To, Cc and Bcc headers (Bcc is not passed on). Exits with 0 once the server took the
message, and with 75 (try again later) or 70 otherwise, as sendmail does."""

import email.parser
import email.policy
import email.utils
import smtplib
import sys

EX_TEMPFAIL = 75
EX_SOFTWARE = 70


def main(argv):
    server = argv[1]
    from_headers = False
    sender = None
    recipients = []
    words = iter(argv[2:])
    for word in words:
        if word == "-t":
            from_headers = True
        elif word == "-i":
            pass
        elif word == "-f":
            sender = next(words)
        else:
            recipients.append(word)
    raw = sys.stdin.buffer.read()
    message = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(raw)
    if from_headers:
        for header in ("To", "Cc", "Bcc"):
            recipients += [address for _, address in email.utils.getaddresses(message.get_all(header, []))]
        del message["Bcc"]
    if sender is None:
        sender = email.utils.parseaddr(message.get("From", ""))[1]
    if not recipients:
        print("smtp_sendmail: no recipients", file=sys.stderr)
        return EX_SOFTWARE
    host, port = server.rsplit(":", 1)
    try:
        with smtplib.SMTP(host, int(port), timeout=30) as smtp:
            # smtplib passes bytes on as they are, and SMTP lines end in CR LF.
            smtp.sendmail(sender, recipients, message.as_bytes(policy=message.policy.clone(linesep="\r\n")))
    except (OSError, smtplib.SMTPException) as error:
        print("smtp_sendmail: %s" % error, file=sys.stderr)
        return EX_TEMPFAIL
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
