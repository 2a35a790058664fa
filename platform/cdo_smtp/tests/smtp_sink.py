"""An SMTP sink on 127.0.0.1 for the tests of the SMTP message objects.

  smtp_sink.py FOLDER [--tls CERT KEY] [--auth USER:PASSWORD] [--auth-in-clear]

Listens on a free port and prints "READY <port>" once it accepts
connections. Each message received is kept as FOLDER/msg-N.eml (the bytes
as received, dot-stuffing undone) with FOLDER/msg-N.env (MAIL FROM, each
RCPT TO, the authenticated user and whether TLS was on), written before the
server answers the end of data. Every authentication attempt adds a line to
FOLDER/auth.log. With --tls the server offers STARTTLS and requires it; with
--auth it requires authentication (only over TLS unless --auth-in-clear).
Ends when its standard input closes.
"""
import argparse
import asyncio
import logging
import os
import ssl
import sys
import threading
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Saver:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "msg-%d" % self.count)
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        lines = ["from " + envelope.mail_from]
        lines += ["rcpt " + r for r in envelope.rcpt_tos]
        user = session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else ""
        lines.append("user " + user)
        lines.append("tls " + ("yes" if session.ssl is not None else "no"))
        with open(base + ".env.part", "w") as f:
            f.write("\n".join(lines) + "\n")
        os.rename(base + ".env.part", base + ".env")
        os.rename(base + ".eml.part", base + ".eml")
        return "250 OK"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folder")
    ap.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    ap.add_argument("--auth")
    ap.add_argument("--auth-in-clear", action="store_true")
    a = ap.parse_args()
    # Refused handshakes are part of the tests: keep the server's log quiet.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.simplefilter("ignore")

    kw = {}
    if a.tls:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.tls[0], a.tls[1])
        kw.update(tls_context=ctx, require_starttls=True)
    if a.auth:
        user, password = a.auth.split(":", 1)
        log = os.path.join(a.folder, "auth.log")

        def check(server, session, envelope, mechanism, data):
            good = isinstance(data, LoginPassword) and data.login.decode() == user and \
                data.password.decode() == password
            with open(log, "a") as f:
                f.write("%s %s %s\n" % (mechanism, "tls" if session.ssl is not None else "clear",
                                        "accepted" if good else "refused"))
            return AuthResult(success=good, handled=False, auth_data=data if good else None)

        kw.update(authenticator=check, auth_required=True, auth_require_tls=not a.auth_in_clear)

    handler = Saver(a.folder)

    async def serve():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(lambda: SMTP(handler, hostname="sink.test", **kw),
                                          host="127.0.0.1", port=0)
        done = asyncio.Event()
        threading.Thread(target=lambda: (sys.stdin.read(), loop.call_soon_threadsafe(done.set)),
                         daemon=True).start()
        print("READY %d" % server.sockets[0].getsockname()[1], flush=True)
        await done.wait()
        server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
