#!/usr/bin/env python3
"""A local SMTP server on loopback for the mail component's tests.

Each mail received is parsed and written to <dir>/mail-<n>.txt, one field a
line as "name<TAB>hex of the UTF-8 value" (a name may repeat). The port taken
is written to <dir>/port once the server listens. Each login the server is
given (its password seen) adds a line to <dir>/logins: "tls" or "clear". The server ends on SIGTERM
or when the process that started it is gone.
"""
import argparse
import email
import email.policy
import email.utils
import os
import signal
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def write_atomically(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, path)


def encrypted(server, session):
    """Whether the session runs inside TLS: after STARTTLS or from the start."""
    transport = getattr(server, "transport", None)
    return bool(session.ssl) or (transport is not None and transport.get_extra_info("ssl_object") is not None)


class Handler:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        rows = []

        def add(key, value):
            if isinstance(value, str):
                value = value.encode("utf-8")
            rows.append(key + "\t" + value.hex())

        add("envelope_from", envelope.mail_from or "")
        for r in envelope.rcpt_tos:
            add("rcpt", r)
        add("tls", "1" if encrypted(server, session) else "0")
        user = session.auth_data if isinstance(session.auth_data, bytes) else b""
        add("auth_user", user)
        for name in ("From", "Sender", "To", "Cc", "Bcc", "Subject", "Organization", "Message-ID", "Date"):
            value = msg.get(name)
            add("h:" + name, "" if value is None else str(value))
        body = msg.get_body(preferencelist=("html",))
        add("html", body.get_content() if body is not None else "")
        for part in msg.iter_attachments():
            add("att_name", part.get_filename() or "")
            add("att_type", part.get_content_type())
            add("att_data", part.get_payload(decode=True) or b"")
        # Each way a reader may find an attachment's name: the plain and the
        # RFC 2231 parameter of its disposition, and its content type's "name"
        # (the older parser keeps both parameters of one name).
        for part in email.message_from_bytes(raw, policy=email.policy.compat32).walk():
            if part.get_content_disposition() != "attachment":
                continue
            plain, extended = "", ""
            for key, value in part.get_params(header="content-disposition") or []:
                if key == "filename" and isinstance(value, tuple):
                    extended = email.utils.collapse_rfc2231_value(value)
                elif key == "filename":
                    plain = value
            add("att_plain_filename", plain)
            add("att_rfc2231_filename", extended)
            add("att_type_name", part.get_param("name") or "")
        add("raw", raw)
        write_atomically(os.path.join(self.out, "mail-%d.txt" % self.count), "\n".join(rows) + "\n")
        return "250 OK"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--user")
    ap.add_argument("--password")
    ap.add_argument("--implicit-tls", action="store_true", help="TLS from the first byte instead of STARTTLS")
    args = ap.parse_args()

    kwargs = {}
    controller_kwargs = {}
    if args.cert:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(args.cert, args.key)
        if args.implicit_tls:
            controller_kwargs["ssl_context"] = ctx
        else:
            kwargs["tls_context"] = ctx
    if args.user is not None:
        expected = (args.user.encode(), (args.password or "").encode())

        def authenticator(server, session, envelope, mechanism, auth_data):
            with open(os.path.join(args.dir, "logins"), "a", encoding="ascii") as f:
                f.write(("tls" if encrypted(server, session) else "clear") + "\n")
            if isinstance(auth_data, LoginPassword) and (auth_data.login, auth_data.password) == expected:
                return AuthResult(success=True, auth_data=auth_data.login)
            return AuthResult(success=False, handled=False)

        kwargs["authenticator"] = authenticator
        kwargs["auth_required"] = True
        # A server that encrypts takes a login only inside TLS; one that does
        # not takes it in the clear (what the client must refuse to give).
        kwargs["auth_require_tls"] = bool(args.cert) and not args.implicit_tls

    port = free_port()
    controller = Controller(Handler(args.dir), hostname="127.0.0.1", port=port, **controller_kwargs, **kwargs)
    controller.start()
    write_atomically(os.path.join(args.dir, "port"), str(port))

    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    parent = os.getppid()
    while not done.wait(0.2):
        if os.getppid() != parent:
            break
    controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
