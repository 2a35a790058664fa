"""Reads a received message with Python's email parser and prints what a
mail reader sees, one "key<TAB>value" line each (values of texts as JSON
strings); each attachment's decoded bytes go to OUTDIR/part-N.

  read_mail.py MESSAGE OUTDIR
"""
import email
import email.policy
import json
import os
import sys

msg = email.message_from_binary_file(open(sys.argv[1], "rb"), policy=email.policy.default)
out = sys.argv[2]
for name in ("From", "To", "Cc", "Bcc", "Reply-To", "Subject", "Disposition-Notification-To"):
    if msg[name] is not None:
        print("%s\t%s" % (name, json.dumps(str(msg[name]))))
print("defects\t%d" % len(msg.defects))
n = 0
for part in msg.walk():
    if part.is_multipart():
        continue
    if part.get_content_disposition() == "attachment":
        n += 1
        data = part.get_payload(decode=True)
        with open(os.path.join(out, "part-%d" % n), "wb") as f:
            f.write(data)
        print("part-%d\t%s %s %s %d" % (n, json.dumps(part.get_filename()), part.get_content_type(),
                                        part["Content-Transfer-Encoding"], len(part.defects)))
    else:
        print("text\t%s" % json.dumps(part.get_payload(decode=True).decode(part.get_content_charset() or "ascii")))
