#!/usr/bin/env python3
"""Starts the tests' Linux-side programs for the Windows tests, which run under Wine.

Under Wine, QProcess in a Windows program cannot read a Linux program's output, nor see it end.
So the Windows tests ask this helper, over a loopback TCP connection, to run those programs for
them: the page servers on pyftpdlib, and openssl for their certificates. One request a
connection, one line of JSON each way.

  linux_servers.py start STATE_DIR   runs the helper in the background; STATE_DIR/port holds its
                                     port once it listens
  linux_servers.py stop STATE_DIR    ends it and every program it started

Requests:
  {"op": "start", "argv": [...], "env": {...}}  -> {"id": N}
  {"op": "stop", "id": N}                       -> {"stderr": "..."}
  {"op": "run", "argv": [...]}                  -> {"code": N, "output": "..."}
"""

import json
import os
import signal
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

started = {}
lock = threading.Lock()


def stop_process(entry):
    process, errors = entry
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(3)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(3)
    errors.seek(0)
    text = errors.read().decode("utf-8", "replace")
    errors.close()
    return text


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        try:
            request = json.loads(self.rfile.readline().decode("utf-8"))
            reply = self.answer(request)
        except Exception as error:  # the test sees why
            reply = {"error": str(error)}
        self.wfile.write((json.dumps(reply) + "\n").encode("utf-8"))

    def answer(self, request):
        op = request.get("op")
        if op == "start":
            env = dict(os.environ)
            env.update(request.get("env", {}))
            errors = tempfile.TemporaryFile()
            process = subprocess.Popen(request["argv"], env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=errors)
            with lock:
                started[process.pid] = (process, errors)
            return {"id": process.pid}
        if op == "stop":
            with lock:
                entry = started.pop(int(request["id"]), None)
            return {"stderr": stop_process(entry) if entry else ""}
        if op == "run":
            done = subprocess.run(request["argv"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=60)
            return {"code": done.returncode, "output": done.stdout.decode("utf-8", "replace")}
        raise ValueError("unknown request")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(state_dir):
    server = Server(("127.0.0.1", 0), Handler)

    def end(*_):
        with lock:
            for entry in list(started.values()):
                stop_process(entry)
            started.clear()
        os._exit(0)

    signal.signal(signal.SIGTERM, end)
    with open(os.path.join(state_dir, "pid"), "w") as f:
        f.write(str(os.getpid()))
    port_file = os.path.join(state_dir, "port")
    with open(port_file + ".new", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".new", port_file)
    server.serve_forever()


def stop(state_dir):
    try:
        with open(os.path.join(state_dir, "pid")) as f:
            pid = int(f.read())
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            os.kill(pid, 0)
            time.sleep(0.05)
    except (OSError, ValueError):
        pass
    for name in ("port", "pid"):
        try:
            os.remove(os.path.join(state_dir, name))
        except OSError:
            pass


def main():
    command, state_dir = sys.argv[1], sys.argv[2]
    os.makedirs(state_dir, exist_ok=True)
    if command == "stop":
        stop(state_dir)
        return 0
    stop(state_dir)  # one left from an interrupted run
    if os.fork() == 0:
        os.setsid()
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        serve(state_dir)
        os._exit(0)
    for _ in range(200):
        if os.path.exists(os.path.join(state_dir, "port")):
            return 0
        time.sleep(0.05)
    print("the helper did not start", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
