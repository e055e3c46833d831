#!/usr/bin/env python3
"""Drives PunchlyPos2 on an X display as a shop would: by mouse clicks.

The same driver runs the Linux binary and the Windows program under wine, so
it only uses what both show on the display (windows, their titles and sizes)
and what both leave behind (the demo service's journal, the log file, the INI
files). It signs in the stamp shop 1001, saves 2 stamps for 010-1234-5678,
checks the hand-over of a second start, the log and the settings files, and
prints one line per check: "ok ..." or "FAILED ...". Exit status 1 on any
failure, 2 on bad arguments.

Start the demo service first (scripts/demo-service start DIR) and pass its
service.env with --service-env; tests/windows/drive-linux does all of it for
the Linux build on an Xvfb of its own. By hand:

  scripts/demo-service start /tmp/drive
  tests/windows/drive-program.py --program build/src/PunchlyPos2 --display :77 \
      --service-env /tmp/drive/service.env --data-dir /tmp/drive
  # the Windows build under wine:
  tests/windows/drive-program.py --program "wine64 /path/to/PunchlyPos2.exe" \
      --path-style windows --log-encoding cp949 --display :77 \
      --service-env /tmp/drive/service.env --data-dir /tmp/drive
"""

import argparse
import datetime
import json
import os
import re
import shlex
import signal
import subprocess
import sys
import time
import urllib.request

# ---- Where to click -------------------------------------------------------------
# Every position is relative to its window's top-left corner. The keypad keys
# are pictures of 75 x 85 (skin::keypadKey, src/ui/skin/Skin.cpp).

KEY = (75, 85)


def centre(x, y, w, h):
    return (x + w // 2, y + h // 2)


POS = {
    # TFm_Login, src/ui/LoginScreen.cpp (window 724 x 484): the keypad layout
    # handed to TKeypad (ui/widgets/Keypad), the buttons and entries of buildControls.
    "login.1": centre(469, 96, *KEY),
    "login.2": centre(549, 96, *KEY),
    "login.3": centre(630, 96, *KEY),
    "login.4": centre(469, 187, *KEY),
    "login.5": centre(550, 187, *KEY),
    "login.6": centre(630, 187, *KEY),
    "login.7": centre(469, 278, *KEY),
    "login.8": centre(550, 278, *KEY),
    "login.9": centre(630, 278, *KEY),
    "login.0": centre(550, 369, *KEY),
    "login.clear": centre(469, 369, *KEY),  # btn_key_clear: "010-", empty code, focus on the phone
    "login.owner": centre(54, 184, 124, 47),  # radio_admin3, the 운영자 click area
    "login.sendsms": centre(54, 298, 115, 50),  # btn_sendsms, 인증번호
    "login.smsbox": centre(191, 308, 176, 32),  # edit_smspw
    "login.signin": centre(54, 410, 330, 56),  # btn_login, 로그인
    # TFm_Wait, src/ui/WaitingIcon.cpp (window 85 x 85): img_bg, the logo below
    # the 26-pixel bar (skin::waitLogo is 85 x 59).
    "icon.logo": centre(0, 26, 85, 59),
    # TFm_Wait: Image1, the 26-pixel bar the icon is dragged by.
    "icon.bar": centre(0, 0, 85, 26),
    # TFm_Setting, src/ui/SettingsDialog.cpp (window 629 x 478): the page lies at
    # kPanel (10, 10) + kPages (4, 77); cb_autostart at (140, 34) on it, 17
    # high (its box at the left), btn_save 저장 at (246, 328, 101, 38).
    "setting.autostart": (10 + 4 + 140 + 8, 10 + 77 + 34 + 8),
    "setting.save": centre(10 + 4 + 246, 10 + 77 + 328, 101, 38),
    # TFm_Notice, src/ui/NoticeWindow.cpp (window 549 x 351): lb_close, 닫기.
    "notice.close": centre(224, 298, 101, 35),
    # TFm_CounterShop, src/ui/CounterScreen.cpp (window 724 x 484): the
    # keypad layout handed to TKeypad and btn_confirm_dual (확인).
    "counter.1": centre(469, 96, *KEY),
    "counter.2": centre(549, 96, *KEY),
    "counter.3": centre(630, 96, *KEY),
    "counter.4": centre(469, 187, *KEY),
    "counter.5": centre(549, 187, *KEY),
    "counter.6": centre(630, 187, *KEY),
    "counter.7": centre(469, 278, *KEY),
    "counter.8": centre(549, 278, *KEY),
    "counter.9": centre(630, 278, *KEY),
    "counter.0": centre(549, 369, *KEY),
    "counter.confirm": centre(318, 410, 112, 56),  # btn_confirm_dual
    # btn_setting 설정 at (2, 323, 79, 79) and btn_exit, the close area at
    # (656, 0, 68, 67), src/ui/CounterScreen.cpp.
    "counter.setting": centre(2, 323, 79, 79),
    "counter.close": centre(656, 0, 68, 67),
    # TFm_StampShop, src/ui/StampScreen.cpp: btn_plus (70 x 70).
    "stamp.plus": centre(360, 311, 70, 70),
}

# Window titles (skin::windowTitle, src/ui/skin/Skin.cpp; the message boxes of
# WidgetMessagePresenter, src/ui/WidgetMessagePresenter.cpp) and sizes.
TITLE = "펀칠리 적립"
SETTING_SIZE = (629, 478)  # TFm_Setting
ICON_DRAG = (-120, -90)  # how far the icon is dragged
MESSAGE_TITLE = "펀칠리"
SCREEN_SIZE = (724, 484)  # TFm_Login and the counter screens
ICON_SIZE = (85, 85)  # TFm_Wait
NOTICE_SIZE = (549, 351)  # TFm_Notice

SHOP_PHONE_DIGITS = "11112222"  # owner of stamp shop 1001, after the box's "010-"
CUSTOMER_DIGITS = "12345678"  # after the counter screen's "010-"
CUSTOMER_PHONE = "01012345678"


class Fatal(Exception):
    """A step that the rest of the run depends on went wrong."""

    def __init__(self, what, reported=False):
        super().__init__(what)
        self.reported = reported


class Driver:
    def __init__(self, args):
        self.args = args
        self.failures = 0
        self.env = dict(os.environ)
        self.env["DISPLAY"] = args.display
        # Qt picks its platform from DISPLAY; a value inherited from a headless
        # test environment (offscreen) would hide the windows, and under wine
        # the Windows build must not be told to load xcb.
        self.env.pop("QT_QPA_PLATFORM", None)
        for item in args.env:
            name, _, value = item.partition("=")
            self.env[name] = value
        self.service = read_env_file(args.service_env)
        self.data = os.path.abspath(args.data_dir)
        self.out = os.path.abspath(args.out or os.path.join(self.data, "drive"))
        os.makedirs(self.out, exist_ok=True)
        self.app_folder = os.path.join(self.data, "Vendrix", "PunchlyPos2")
        self.log_folder = os.path.join(self.app_folder, "log")
        self.program = None
        self.log_offsets = {}

    # ---- reporting --------------------------------------------------------------

    def check(self, ok, what, detail=""):
        if ok:
            print("ok " + what, flush=True)
        else:
            self.failures += 1
            print("FAILED " + what + (": " + detail if detail else ""), flush=True)
        return ok

    def require(self, ok, what, detail=""):
        if not self.check(ok, what, detail):
            raise Fatal(what, reported=True)

    # ---- the program --------------------------------------------------------------

    def path_arg(self, path):
        path = os.path.abspath(path)
        if self.args.path_style == "windows":
            # wine maps the drive Z: to the root of the Linux file system.
            return "Z:" + path.replace("/", "\\")
        return path

    def program_command(self):
        s = self.service
        host = self.args.service_host
        http = "http://%s:%s" % (host, s["DEMO_HTTP_PORT"])
        command = shlex.split(self.args.program)
        command += [
            "--service-url", "https://%s:%s" % (host, s["DEMO_HTTPS_PORT"]),
            "--ws-url", "wss://%s:%s" % (host, s["DEMO_WSS_PORT"]),
            "--log-url", http,
            "--update-feed", http + "/download/update/appcast_PunchlyPos2.xml",
            "--ca-file", self.path_arg(s["DEMO_CA_FILE"]),
        ]
        if not self.args.default_data_folder:
            command += ["--data-dir", self.path_arg(self.data)]
        return command + self.args.program_arg

    def start_program(self, name):
        stdout = open(os.path.join(self.out, name + ".stdout"), "wb")
        stderr = open(os.path.join(self.out, name + ".stderr"), "wb")
        # A session of its own, so that ending it also ends what it started.
        return subprocess.Popen(self.program_command(), env=self.env, stdin=subprocess.DEVNULL,
                                stdout=stdout, stderr=stderr, start_new_session=True)

    def end_program(self):
        p = self.program
        if not p or p.poll() is not None:
            return
        for sig, grace in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
            try:
                os.killpg(p.pid, sig)
            except ProcessLookupError:
                return
            try:
                p.wait(timeout=grace)
                return
            except subprocess.TimeoutExpired:
                pass

    # ---- X display -------------------------------------------------------------------

    def xdotool(self, *args):
        try:
            r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=10)
        except subprocess.TimeoutExpired:
            return ""
        return r.stdout

    def windows(self, title, size=None):
        """Visible windows with exactly this title (and size), oldest first."""
        # Every visible window, its title read back one by one: wine writes a
        # Korean title only to _NET_WM_NAME (WM_NAME, which `search --name`
        # matches, holds question marks), getwindowname reads either.
        ids = self.xdotool("search", "--onlyvisible", "--name", ".").split()
        found = []
        for wid in ids:
            if self.xdotool("getwindowname", wid).rstrip("\n") != title:
                continue
            g = self.geometry(wid)
            if g and (size is None or (g[2], g[3]) == size):
                found.append((wid, g))
        return found

    def geometry(self, wid):
        values = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", wid).split()
                      if "=" in line)
        try:
            return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        except (KeyError, ValueError):
            return None

    def wait_window(self, title, size, what, timeout=None):
        deadline = time.monotonic() + (timeout or self.args.timeout)
        while time.monotonic() < deadline:
            self.require_running(what)
            found = self.windows(title, size)
            if found:
                return found[-1]
            time.sleep(0.2)
        return None

    def wait_gone(self, wid, title, timeout=None):
        deadline = time.monotonic() + (timeout or self.args.timeout)
        while time.monotonic() < deadline:
            if all(w != wid for w, _ in self.windows(title)):
                return True
            time.sleep(0.2)
        return False

    def click(self, window, name):
        _, (x, y, _, _) = window
        dx, dy = POS[name]
        # No --sync: xdotool then waits for a movement that never comes when
        # the pointer is already there (the same key twice).
        self.xdotool("mousemove", str(x + dx), str(y + dy), "sleep", "0.05", "click", "1")
        time.sleep(self.args.click_delay)

    def type_keys(self, window, prefix, digits):
        for d in digits:
            self.click(window, prefix + "." + d)

    def screenshot(self, window, name):
        # The pointer off the window, so that no key shows its hover picture.
        self.xdotool("mousemove", "0", "0")
        time.sleep(self.args.settle)
        path = os.path.join(self.out, name)
        r = subprocess.run(["import", "-window", window[0], path], env=self.env, capture_output=True,
                           text=True, timeout=30)
        self.check(r.returncode == 0 and os.path.getsize(path) > 0 if os.path.exists(path) else False,
                   "screenshot " + path, r.stderr.strip())

    def dismiss_message(self, what):
        """Closes the message box that should be up now with Enter."""
        box = self.wait_window(MESSAGE_TITLE, None, what)
        self.require(box is not None, what + ": message box shown", "no window titled " + MESSAGE_TITLE)
        for _ in range(3):
            # No window manager may be running to give the box the focus.
            self.xdotool("windowfocus", box[0])
            time.sleep(0.2)
            self.xdotool("key", "--clearmodifiers", "Return")
            if self.wait_gone(box[0], MESSAGE_TITLE, timeout=3):
                return
        self.require(False, what + ": message box closed with Enter")

    def require_running(self, what):
        if self.program.poll() is not None:
            raise Fatal("%s: the program ended (status %s)" % (what, self.program.returncode))

    # ---- the demo service ---------------------------------------------------------------

    def journal(self):
        url = "http://127.0.0.1:%s/control/journal" % self.service["DEMO_HTTP_PORT"]
        with urllib.request.urlopen(url, timeout=10) as r:
            return json.load(r)

    def save_requests(self):
        return [r for r in self.journal().get("requests", []) if r.get("path") == "/api/save"]

    # ---- the log file ------------------------------------------------------------------------

    def day_logs(self):
        # The day may change during the run: both days' files count.
        days = {datetime.date.today().strftime("%Y%m%d"), self.started.strftime("%Y%m%d")}
        return [os.path.join(self.log_folder, d + ".log") for d in sorted(days)]

    def mark_logs(self):
        self.started = datetime.date.today()
        self.log_offsets = {p: os.path.getsize(p) for p in self.day_logs() if os.path.exists(p)}

    def new_log_text(self):
        """What the program wrote to the day's log since this run started."""
        text = ""
        for path in self.day_logs():
            if not os.path.exists(path):
                continue
            with open(path, "rb") as f:
                data = f.read()
            offset = self.log_offsets.get(path, 0)
            if offset > len(data):  # cleaned up meanwhile
                offset = 0
            text += data[offset:].decode(self.args.log_encoding, errors="replace")
        return text

    def log_tail(self, lines=30):
        tail = self.new_log_text().splitlines()[-lines:]
        return "\n".join("  | " + line for line in tail) if tail else "  (no log lines)"

    # ---- the run --------------------------------------------------------------------------------------

    def run(self):
        self.mark_logs()
        self.program = self.start_program("program")
        try:
            self.sign_in()
            self.save_stamps()
            self.second_start()
            self.start_with_the_system()
            self.drag_icon()
            self.check_files()
        except Fatal as e:
            if not e.reported:
                self.check(False, str(e))
        except Exception as e:  # noqa: BLE001 - a driver fault must still end the program
            self.check(False, "driver error: %r" % e)
        finally:
            self.end_program()
            self.check_logged_after_end()
        if self.failures:
            print("\n%d check(s) FAILED. The program's log since the start:" % self.failures)
            print(self.log_tail())
            for name in ("program.stderr", "second.stderr"):
                path = os.path.join(self.out, name)
                if os.path.exists(path) and os.path.getsize(path):
                    with open(path, "rb") as f:
                        lines = f.read().decode("utf-8", "replace").splitlines()[-15:]
                    print("Last lines of %s:\n%s" % (path, "\n".join("  | " + x for x in lines)))
            return 1
        return 0

    def sign_in(self):
        login = self.wait_window(TITLE, SCREEN_SIZE, "login window", timeout=self.args.start_timeout)
        self.require(login is not None, "login window %dx%d titled %s shown" % (SCREEN_SIZE + (TITLE,)))
        self.screenshot(login, "login.png")
        # CLEAR first: a data folder used before brings back the last phone.
        self.click(login, "login.clear")
        self.click(login, "login.owner")
        self.type_keys(login, "login", SHOP_PHONE_DIGITS)
        self.click(login, "login.sendsms")
        self.dismiss_message("SMS code request")
        # The complete phone moves the focus to the code box; a click makes sure.
        self.click(login, "login.smsbox")
        self.type_keys(login, "login", self.service["DEMO_SMS"])
        self.click(login, "login.signin")
        icon = self.wait_window(TITLE, ICON_SIZE, "sign-in")
        if icon is None:
            box = self.windows(MESSAGE_TITLE)
            self.require(False, "signed in: the waiting icon is shown",
                         "a message box is up instead" if box else "no icon")
        self.check(not self.windows(TITLE, SCREEN_SIZE), "signed in: the login window is hidden")
        self.check(True, "signed in shop 1001 (010-1111-2222) with the keypad")
        # After signing in the newest notice comes up over the icon.
        notice = self.wait_window(TITLE, NOTICE_SIZE, "notice", timeout=self.args.notice_timeout)
        if notice:
            self.screenshot(notice, "notice.png")
            self.click(notice, "notice.close")
            self.check(self.wait_gone(notice[0], TITLE), "notice closed with 닫기")
        self.icon = icon

    def save_stamps(self):
        saves_before = len(self.save_requests())
        self.click(self.icon, "icon.logo")
        stamp = self.wait_window(TITLE, SCREEN_SIZE, "stamp screen")
        self.require(stamp is not None, "the icon's click opens the stamp screen")
        self.check(not self.windows(TITLE, ICON_SIZE), "the icon is hidden while the stamp screen is up")
        self.screenshot(stamp, "stamp.png")
        self.type_keys(stamp, "counter", CUSTOMER_DIGITS)
        self.click(stamp, "stamp.plus")
        self.click(stamp, "counter.confirm")
        self.dismiss_message("save")
        saves = self.save_requests()[saves_before:]
        bodies = []
        for r in saves:
            try:
                bodies.append(json.loads(r.get("body") or "null"))
            except ValueError:
                bodies.append(r.get("body"))
        wanted = [b for b in bodies
                  if isinstance(b, dict) and b.get("phone") == CUSTOMER_PHONE and b.get("point") == "2"]
        self.check(len(saves) == 1 and len(wanted) == 1,
                   'the service got one /api/save with "phone":"%s" and "point":"2"' % CUSTOMER_PHONE,
                   "received: %s" % json.dumps(bodies, ensure_ascii=False))
        back = self.wait_window(TITLE, ICON_SIZE, "after the save")
        self.check(back is not None and not self.windows(TITLE, SCREEN_SIZE),
                   "after the save the stamp screen is hidden and the icon is back")

    def second_start(self):
        second = self.start_program("second")
        try:
            status = second.wait(timeout=self.args.timeout)
        except subprocess.TimeoutExpired:
            os.killpg(second.pid, signal.SIGKILL)
            second.wait(timeout=5)
            status = None
        self.check(status == 0, "a second start with the same data folder ends by itself with status 0",
                   "still running after %g s" % self.args.timeout if status is None else "status %s" % status)
        time.sleep(1)
        self.check(self.program.poll() is None, "the first program still runs after the second start",
                   "it ended with status %s" % self.program.returncode)
        self.check(self.windows(TITLE, ICON_SIZE) != [], "the icon is still shown after the second start")

    def start_with_the_system(self):
        """Ticks the settings' start-with-the-system option and saves it."""
        icon = self.wait_window(TITLE, ICON_SIZE, "icon")
        self.require(icon is not None, "the icon is shown before the settings")
        self.click(icon, "icon.logo")
        stamp = self.wait_window(TITLE, SCREEN_SIZE, "stamp screen")
        self.require(stamp is not None, "the icon's click opens the stamp screen again")
        self.click(stamp, "counter.setting")
        dialog = self.wait_window(TITLE, SETTING_SIZE, "settings dialog")
        self.require(dialog is not None, "설정 opens the settings dialog (%dx%d)" % SETTING_SIZE)
        self.screenshot(dialog, "setting.png")
        self.click(dialog, "setting.autostart")
        self.click(dialog, "setting.save")
        self.dismiss_message("settings saved")
        self.check(self.wait_gone(dialog[0], TITLE), "the settings dialog closes after 저장")
        self.click(stamp, "counter.close")
        self.check(self.wait_window(TITLE, ICON_SIZE, "icon") is not None,
                   "the stamp screen's close brings the icon back")

    def drag_icon(self):
        """Drags the icon by its bar; its place lands in config.ini."""
        icon = self.wait_window(TITLE, ICON_SIZE, "icon")
        self.require(icon is not None, "the icon is shown before the drag")
        _, (x, y, _, _) = icon
        bx, by = POS["icon.bar"]
        tx, ty = x + bx + ICON_DRAG[0], y + by + ICON_DRAG[1]
        # The pauses leave a loaded machine time to enter the system's move
        # loop before the first move and to follow the last one before the
        # release: a move the loop has not seen yet is lost to the drag.
        self.xdotool("mousemove", str(x + bx), str(y + by), "sleep", "0.1", "mousedown", "1", "sleep", "0.4")
        for step in range(1, 11):
            self.xdotool("mousemove", str(x + bx + ICON_DRAG[0] * step // 10),
                         str(y + by + ICON_DRAG[1] * step // 10), "sleep", "0.05")
        self.xdotool("mousemove", str(tx), str(ty), "sleep", "0.4", "mouseup", "1")
        time.sleep(1.0)
        moved = self.windows(TITLE, ICON_SIZE)
        want = (x + ICON_DRAG[0], y + ICON_DRAG[1])
        self.check(bool(moved) and moved[-1][1][:2] == want, "the icon follows a drag by its bar to %d,%d" % want,
                   "it is at %s" % str(moved[-1][1][:2] if moved else "nowhere"))

    def check_files(self):
        for name in ("setting.ini", "config.ini"):
            path = os.path.join(self.app_folder, name)
            self.check(os.path.isfile(path), name + " exists in " + self.app_folder)
        config = os.path.join(self.app_folder, "config.ini")
        if os.path.isfile(config):
            with open(config, "rb") as f:
                text = f.read().decode("utf-8", "replace")
            moved = self.windows(TITLE, ICON_SIZE)
            if moved:
                _, (x, y, _, _) = moved[-1]
                self.check(re.search(r"(?im)^top=%d\s*$" % y, text) is not None
                           and re.search(r"(?im)^left=%d\s*$" % x, text) is not None,
                           "config.ini holds the icon's place (left %d, top %d)" % (x, y), text.strip())

    def check_logged_after_end(self):
        text = self.new_log_text()
        expected = [
            ("the sign-in", "[TFm_Login.AuthSmsLogin]"),
            ("the sign-in's success", "[TFm_Fake.LoginForm_OKLogin]"),
            ("the save request", "[POST_Save]"),
            ("the save's phone", '"phone":"%s"' % CUSTOMER_PHONE),
            ("the save's message", "[MsgBox] 적립 완료 되었습니다."),
            ("the second start's hand-over", "[TFm_Fake.WMUser]"),
            ("the start with the system", "[SetAutoRun] "),
        ]
        day = os.path.join(self.log_folder, "YYYYMMDD.log")
        if not text:
            self.check(False, "the day's log %s holds this run's lines" % day, "nothing written")
            return
        for what, needle in expected:
            self.check(needle in text, "the log holds %s (%s)" % (what, needle))


def read_env_file(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            for word in shlex.split(line, comments=True):
                name, sep, value = word.partition("=")
                if sep:
                    values[name] = value
    missing = [n for n in ("DEMO_HTTPS_PORT", "DEMO_WSS_PORT", "DEMO_HTTP_PORT", "DEMO_SMS", "DEMO_CA_FILE")
               if not values.get(n)]
    if missing:
        raise SystemExit("drive-program: %s lacks %s" % (path, ", ".join(missing)))
    return values


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--program", required=True,
                   help='command that starts the program, split like a shell line: '
                        '"build/src/PunchlyPos2" or "wine64 /path/PunchlyPos2.exe"')
    p.add_argument("--program-arg", action="append", default=[],
                   help="one more argument after the service and folder options (repeatable)")
    p.add_argument("--path-style", choices=("posix", "windows"), default="posix",
                   help="how --ca-file and --data-dir are given to the program (windows: Z:\\...)")
    p.add_argument("--display", default=os.environ.get("DISPLAY", ""), help="X display, e.g. :77")
    p.add_argument("--service-env", required=True, help="service.env written by scripts/demo-service start")
    p.add_argument("--data-dir", required=True, help="the program's data folder (--data-dir)")
    p.add_argument("--service-host", default="127.0.0.1",
                   help="the demo service's host name in the program's addresses (its certificate names "
                        "127.0.0.1, ::1 and localhost)")
    p.add_argument("--default-data-folder", action="store_true",
                   help="start the program without --data-dir, in the system's application-data folder, "
                        "which --data-dir then names for the checks")
    p.add_argument("--out", help="folder for screenshots and the program's output (default DATA/drive)")
    p.add_argument("--log-encoding", default="utf-8", help="encoding of the log file (cp949 on Windows)")
    p.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program (repeatable)")
    p.add_argument("--timeout", type=float, default=20, help="seconds each step may take")
    p.add_argument("--start-timeout", type=float, default=60, help="seconds until the login window")
    p.add_argument("--notice-timeout", type=float, default=3, help="seconds to wait for the notice")
    p.add_argument("--click-delay", type=float, default=0.15, help="seconds after each click")
    p.add_argument("--settle", type=float, default=1.0, help="seconds before a screenshot")
    args = p.parse_args()
    if not args.display:
        p.error("no X display: give --display or set DISPLAY")
    try:
        "".encode(args.log_encoding)
    except LookupError:
        p.error("unknown encoding " + args.log_encoding)
    return Driver(args).run()


if __name__ == "__main__":
    sys.exit(main())
