"""A headless Chromium driven over its DevTools pipe (--remote-debugging-pipe): a page's
layout read by script, and the page printed to PDF on a chosen paper size. Standard library
only: the protocol's messages are JSON, each ended by a NUL byte, on file descriptors 3
(to the browser) and 4 (from it)."""
import base64
import json
import os
import subprocess


class Browser:
    def __init__(self, command):
        """`command`: the browser and its flags; --remote-debugging-pipe is added."""
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()
        # The child finds its ends at 3 and 4, which the pipes themselves may hold: moved
        # out of the way first, then into place (dup2 makes them inheritable).
        def place_pipes():
            reading, writing = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(reading, 3)
            os.dup2(writing, 4)
        self._process = subprocess.Popen(command + ["--remote-debugging-pipe", "about:blank"], preexec_fn=place_pipes,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, close_fds=False)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._buffer = b""
        self._next_id = 0

    def close(self):
        try:
            self.send("Browser.close")
        except (OSError, RuntimeError):
            pass
        try:
            self._process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)

    def send(self, method, session=None, **params):
        """Sends a command and waits for its answer; events between are dropped."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self._buffer:
                chunk = os.read(self._from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser closed its pipe")
                self._buffer += chunk
            text, self._buffer = self._buffer.split(b"\0", 1)
            answer = json.loads(text)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})

    def open(self, url):
        """A tab showing `url`, loaded: its session id."""
        target = self.send("Target.createTarget", url="about:blank")["targetId"]
        session = self.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.send("Page.enable", session)
        self.send("Page.navigate", session, url=url)
        # Loaded when the document says so: a page without script has nothing left to run.
        for _ in range(600):
            state = self.evaluate(session, "document.readyState")
            if state == "complete":
                return session
            self.send("Runtime.evaluate", session, expression="new Promise(r => setTimeout(r, 50))", awaitPromise=True)
        raise RuntimeError(f"{url} did not load")

    def evaluate(self, session, expression):
        """The value of a script expression in the tab, by JSON."""
        result = self.send("Runtime.evaluate", session, expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"script failed: {result['exceptionDetails']}")
        return result["result"].get("value")

    def print_to_pdf(self, session, width_inches, height_inches):
        """The tab printed as Chromium's print preview does, on paper of the given size,
        with the document outline (one entry per heading) that says where each heading is."""
        result = self.send("Page.printToPDF", session, paperWidth=width_inches, paperHeight=height_inches,
                           printBackground=True, preferCSSPageSize=False, generateDocumentOutline=True,
                           generateTaggedPDF=True)
        return base64.b64decode(result["data"])
