#!/usr/bin/python3
"""The local page server (scripts/page_server.py) with two variants for the tests.

    test_page_server.py [page_server.py options] [--tls-cert FILE --tls-key FILE]
                        [--tls-data-optional] [--refuse-prot-c] [--tls-group NAME]
                        [--tls12-ciphers LIST]
                        [--tls12-ciphers speaks TLS 1.2 at most, with only the OpenSSL cipher suites LIST names.
--refuse-port]

--tls-cert and --tls-key serve explicit FTP over TLS (pyftpdlib's TLS_FTPHandler, which needs
Debian's python3-openssl): AUTH TLS, PBSZ and PROT are served, and a log-in or a data
connection in clear text is refused; with --tls-data-optional a data connection may be clear
after PROT C, and --refuse-prot-c answers PROT C with "521 Data connections must be encrypted."
as vsftpd does when it forces protected data. --tls-group takes the key exchange on that one
group (an OpenSSL curve name such as prime256v1 or secp384r1) and writes "TLS ClientHello" to
the command log for every ClientHello it reads: two for one handshake mean a HelloRetryRequest.
--refuse-port answers every PORT command with
"500 Illegal PORT command.", as servers do when the client sits behind NAT.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))

import page_server  # noqa: E402


def main(argv):
    rest = []
    cert = key = None
    refuse_port = False
    data_optional = False
    refuse_prot_c = False
    group = None
    tls12_ciphers = None
    i = 0
    while i < len(argv):
        if argv[i] == '--tls-cert':
            cert = argv[i + 1]
            i += 2
        elif argv[i] == '--tls-key':
            key = argv[i + 1]
            i += 2
        elif argv[i] == '--tls-data-optional':
            data_optional = True
            i += 1
        elif argv[i] == '--refuse-prot-c':
            refuse_prot_c = True
            i += 1
        elif argv[i] == '--tls-group':
            group = argv[i + 1]
            i += 2
        elif argv[i] == '--tls12-ciphers':
            tls12_ciphers = argv[i + 1]
            i += 2
        elif argv[i] == '--refuse-port':
            refuse_port = True
            i += 1
        else:
            rest.append(argv[i])
            i += 1

    base = page_server.PageServerHandler
    if cert:
        from pyftpdlib.handlers import TLS_FTPHandler

        class TlsHandler(base, TLS_FTPHandler):
            certfile = cert
            keyfile = key
            tls_control_required = True
            tls_data_required = not data_optional

            @classmethod
            def get_ssl_context(cls):
                fresh = cls.ssl_context is None
                context = TLS_FTPHandler.get_ssl_context.__func__(cls)
                if fresh and tls12_ciphers:
                    from OpenSSL import SSL
                    context.set_max_proto_version(SSL.TLS1_2_VERSION)
                    context.set_cipher_list(tls12_ciphers.encode('ascii'))
                if fresh and group:
                    from OpenSSL import SSL, crypto
                    context.set_tmp_ecdh(crypto.get_elliptic_curve(group))

                    def hello(connection, where, ret):
                        if where & SSL.SSL_CB_ACCEPT_LOOP and \
                                connection.get_state_string() == b'SSLv3/TLS read client hello':
                            log = page_server.PageServerHandler.command_log
                            if log is not None:
                                log.write(b'TLS ClientHello\n')
                                log.flush()
                    context.set_info_callback(hello)
                return context

            def ftp_PROT(self, line):
                if refuse_prot_c and line.strip().upper() == 'C':
                    self.respond("521 Data connections must be encrypted.")
                    return
                TLS_FTPHandler.ftp_PROT(self, line)
        base = TlsHandler

    if refuse_port:
        class RefusingPort(base):
            def ftp_PORT(self, line):
                self.respond("500 Illegal PORT command.")
        base = RefusingPort

    page_server.PageServerHandler = base
    return page_server.main(rest)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
