#!/usr/bin/env python3
"""sample-site/serve: its answers, its announcement page and its clean stop.

  serve_test.py SERVE_SCRIPT WORK_DIR
"""

import hashlib
import http.client
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest

SERVE, WORK = sys.argv[1], sys.argv[2]
PORTS = range(18401, 18408)


def get(port, target):
    """GET with the target sent byte for byte (GBK keywords included)."""
    s = socket.create_connection(('127.0.0.1', port), timeout=10)
    try:
        s.sendall(b'GET ' + target + b' HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n')
        data = b''
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    finally:
        s.close()
    head, _, body = data.partition(b'\r\n\r\n')
    status = int(head.split(b' ')[1])
    headers = dict(line.split(b': ', 1) for line in head.split(b'\r\n')[1:])
    return status, headers, body


def port_taken(port):
    try:
        socket.create_connection(('127.0.0.1', port), timeout=0.2).close()
        return True
    except OSError:
        return False


def between(text, start, end):
    i = text.find(start)
    if i < 0:
        return b''
    i += len(start)
    j = text.find(end, i)
    return text[i:j] if j >= 0 else b''


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        cls.exe = os.path.join(WORK, 'Fablewick.exe')
        with open(cls.exe, 'wb') as f:
            f.write(b'MZ sample executable bytes')
        cls.out = os.path.join(WORK, 'out')
        # The ports are fixed: a test of another build on this machine may hold them a while.
        deadline = time.time() + 120
        while any(port_taken(p) for p in PORTS):
            if time.time() > deadline:
                raise RuntimeError('the sample-site ports stay taken by another process')
            time.sleep(0.5)
        cls.proc = subprocess.Popen([sys.executable, SERVE, '--exe', cls.exe, '--out', cls.out],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                socket.create_connection(('127.0.0.1', 18407), timeout=0.2).close()
                break
            except OSError:
                if cls.proc.poll() is not None:
                    raise RuntimeError('serve ended: %r' % (cls.proc.communicate(),))
                time.sleep(0.1)

    @classmethod
    def tearDownClass(cls):
        if cls.proc.poll() is None:
            cls.proc.kill()
        cls.proc.communicate()

    def test_1_every_port_answers_on_loopback(self):
        for port in PORTS:
            status, _, _ = get(port, b'/')
            self.assertEqual(status, 200, port)

    def test_2_announcement_carries_the_digest(self):
        with open(self.exe, 'rb') as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        status, _, body = get(18407, b'/announce.htm')
        self.assertEqual(status, 200)
        self.assertIn(b'Fablewick' + digest.encode(), body)
        with open(os.path.join(self.out, 'announce.htm'), 'rb') as f:
            self.assertEqual(f.read(), body)

    def test_3_comic_search_by_gbk_keyword_in_every_spelling(self):
        for key in (b'\xc1\xfa', b'%C1%FA', b'%c1%fa', b'%E9%BE%99'):
            _, _, body = get(18402, b'/index.aspx?key=' + key + b'&PageIndex=1')
            self.assertEqual(between(body, b'<span id="labDataCount">', b'</span>'), b'15', key)
        _, _, body = get(18402, b'/index.aspx?key=\xbd\xa3&PageIndex=2')
        self.assertEqual(between(body, b'id="labPageCount">', b'</span>'), b'2')
        self.assertEqual(body.count(b"<div><a target='_blank' href='"), 5)
        for target in (b'/index.aspx?key=zzz&PageIndex=1', b'/index.aspx?key=\xc1\xfa&PageIndex=7',
                       b'/index.aspx', b'/index.aspx?key=\xc1\xfa&PageIndex=x',
                       b'/index.aspx?key=\xc1\xfa&PageIndex=\xb2', b'/index.aspx?key=\xc1\xfa&PageIndex=' + b'9' * 5000):
            status, _, body = get(18402, target)
            self.assertEqual(status, 200, target)
            self.assertEqual(between(body, b'<span id="labDataCount">', b'</span>'), b'0', target)

    def test_4_animation_search_and_player(self):
        _, _, body = get(18403, b'/so/1/\xc1\xfa/')
        self.assertEqual(between(body, b'\xcf\xc2\xd2\xbb\xd2\xb3</a><a href="/so/', b'/\xc1\xfa'), b'3')
        _, _, body = get(18403, b'/so/1/%E7%8C%AB/')
        self.assertEqual(body.count(b'<p><em><a href="'), 5)
        for target in (b'/so/1/nothing/', b'/so/' + b'7' * 5000 + b'/\xc1\xfa/', b'/so/x/\xc1\xfa/'):
            status, _, body = get(18403, target)
            self.assertEqual((status, body.count(b'<p><em>')), (200, 0), target[:20])
        _, _, body = get(18406, b'/player.php/partnerid/FWK01/sid/<b>x/v.swf')
        self.assertIn(b'video &lt;b&gt;x', body)

    def test_5_files_and_types(self):
        status, headers, body = get(18405, b'/pic/dm04/refused.jpg')
        self.assertEqual((status, headers[b'Content-Type']), (200, b'image/gif'))
        self.assertEqual(len(body), 10976)
        status, headers, body = get(18405, b'/pic/dm02/p008.jpg')
        self.assertEqual((status, headers[b'Content-Type'], body[:2]), (200, b'image/jpeg', b'\xff\xd8'))
        self.assertEqual(get(18401, b'/covers/1005.jpg')[0], 404)

    def test_6_nothing_outside_the_site_folders(self):
        for target in (b'/../serve', b'/%2e%2e/serve', b'/..%2fserve', b'/comic/..\\..\\serve',
                       b'/C:/windows', b'/covers/%00.jpg'):
            self.assertEqual(get(18401, target)[0], 404, target)

    def test_7_stops_cleanly_on_sigterm(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail('serve did not stop on SIGTERM')
        self.assertEqual(code, 0)
        with self.assertRaises(OSError):
            socket.create_connection(('127.0.0.1', 18401), timeout=0.5).close()

    def test_8_a_taken_port_fails_cleanly(self):
        holder = socket.socket()
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        holder.bind(('127.0.0.1', 18403))
        holder.listen(1)
        try:
            proc = subprocess.run([sys.executable, SERVE, '--out', self.out, '--wait', '0'],
                                  capture_output=True, timeout=20)
            self.assertEqual(proc.returncode, 1)
            self.assertIn(b'18403', proc.stderr)
            # Nothing of it stays listening on the ports it had bound before the taken one.
            self.assertFalse(port_taken(18401))
        finally:
            holder.close()


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0]], verbosity=2)
