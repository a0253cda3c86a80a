#!/usr/bin/env python3
"""End-to-end tests of arvale-web in headless Chromium.

Starts arvale-web on a free loopback port, drives its pages with real keystrokes and clicks
(Selenium and chromedriver), and compares what the browser shows with what arvale-calc prints for
the same inputs. Screenshots and downloads are kept in --out as test artefacts.

Exit status 0 when every test passed, 1 on a failure, 77 (skipped) when Chromium, chromedriver or
Selenium is not installed (scripts/deps.sh installs them).
"""

import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import time
import traceback
import urllib.request


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def skip(why):
    print("SKIPPED: " + why + " (scripts/deps.sh installs chromium, chromium-driver and python3-selenium)")
    sys.exit(77)


try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    skip("python3-selenium is not installed")


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


class Web:
    """One arvale-web process and one headless Chromium."""

    def __init__(self, web_bin, calc_bin, out):
        self.calc_bin = calc_bin
        self.out = out
        self.downloads = os.path.join(out, "downloads")
        shutil.rmtree(self.downloads, ignore_errors=True)
        os.makedirs(self.downloads, exist_ok=True)
        self.server = subprocess.Popen([web_bin, "--port", "0", "--client-rate", "0"], stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True)
        line = self.server.stdout.readline()
        if not line.startswith("listening on "):
            raise Failure("arvale-web did not start: " + line + self.server.stderr.read())
        self.base = line.split()[2].rstrip("/")
        options = webdriver.ChromeOptions()
        options.binary_location = find_chromium()
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1400,1100",
                    "--disable-dev-shm-usage", "--lang=en-US"):
            options.add_argument(arg)
        options.add_experimental_option("prefs", {
            "download.default_directory": self.downloads, "download.prompt_for_download": False,
            "safebrowsing.enabled": False, "intl.accept_languages": "en-US"})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = webdriver.ChromeService(executable_path=shutil.which("chromedriver")) \
            if hasattr(webdriver, "ChromeService") else None
        self.driver = webdriver.Chrome(options=options, service=service) if service else webdriver.Chrome(options=options)
        self.driver.set_page_load_timeout(30)

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()

    # ---- the page ----

    def open(self, cls):
        self.driver.get(self.base + "/w/" + cls)
        self.wait_idle()
        self.driver.get_log("browser")  # what loading said is checked by the walk over every window

    def wait_idle(self, timeout=20):
        """Until no request is under way, or a message box waits for the user."""
        def idle(d):
            return d.execute_script(
                "return document.body.dataset.busy === '0' || !!document.querySelector('dialog[open]');")
        WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(idle)

    def element(self, name):
        found = self.driver.find_elements(By.CSS_SELECTOR, '[name="%s"]' % name)
        check(found, "no element named " + name)
        return found[0]

    def messages(self):
        """The message boxes shown, each dismissed with its OK button."""
        shown = []
        while True:
            self.wait_idle()
            box = self.driver.find_elements(By.CSS_SELECTOR, "#msgbox[open]")
            if not box:
                return shown
            kind = box[0].get_attribute("class")
            shown.append((kind, self.driver.find_element(By.ID, "msgtext").text))
            self.driver.find_element(By.ID, "msgok").click()
            time.sleep(0.05)

    def focused_name(self):
        return self.driver.execute_script("return document.activeElement && document.activeElement.getAttribute('name');")

    def enter(self, name, value):
        """A value entered as a user enters it; the message boxes it raised."""
        e = self.element(name)
        tag = e.tag_name.lower()
        kind = (e.get_attribute("type") or "").lower()
        role = e.get_attribute("role")
        if role == "tab":
            e.click()
        elif tag == "select":
            Select(e).select_by_visible_text(value)
        elif tag == "button":
            e.click()
        elif kind in ("radio", "checkbox"):
            if kind == "radio" or (value == "1") != e.is_selected():
                e.click()
        elif kind == "date":
            # Typed as written, month first (focusing the field puts the caret on the month).
            y, m, d = value.split("-")
            e.send_keys(m + d + y)
            e.send_keys(Keys.TAB)
        elif e.get_attribute("class") == "pages":
            tabs = e.find_elements(By.CSS_SELECTOR, "[role=tab]")
            tabs[int(value)].click()
        else:
            e.click()
            self.wait_idle()
            e.send_keys(Keys.END, Keys.SHIFT, Keys.HOME)  # the whole text selected, then typed over
            e.send_keys(value)
            e.send_keys(Keys.TAB)
        return self.messages()

    def fill(self, entries):
        shown = []
        for name, value in entries:
            shown += self.enter(name, value)
        return shown

    def value(self, name):
        return self.element(name).get_attribute("value")

    def grid(self, name):
        rows = self.driver.execute_script("""
            const g = document.querySelector('[name="' + arguments[0] + '"] table');
            if (!g) return null;
            return [...g.rows].map(r => [...r.cells].map(c => {
                const i = c.querySelector('input'); return i ? i.value : c.textContent; }));
        """, name)
        return rows

    def screenshot(self, name):
        path = os.path.join(self.out, name + ".png")
        self.driver.save_screenshot(path)
        return path

    def downloaded(self, suffix, before, timeout=15):
        end = time.time() + timeout
        while time.time() < end:
            files = [f for f in os.listdir(self.downloads)
                     if f.endswith(suffix) and f not in before and not f.endswith(".crdownload")]
            if files:
                path = os.path.join(self.downloads, files[0])
                time.sleep(0.2)
                return path
            time.sleep(0.1)
        raise Failure("nothing ending in %s was downloaded" % suffix)

    # ---- arvale-calc ----

    def calc(self, cls, entries=(), extra=()):
        args = [self.calc_bin] + ([cls] if cls else []) + ["%s=%s" % e for e in entries] + list(extra) + ["--json"]
        r = subprocess.run(args, capture_output=True, text=True, timeout=60)
        check(r.stdout.strip(), "arvale-calc printed nothing: " + r.stderr)
        return json.loads(r.stdout.strip().splitlines()[-1])


def trimmed(rows):
    out = []
    for row in rows:
        row = [c.strip() for c in row]
        while row and not row[-1]:
            row.pop()
        out.append(row)
    while out and not out[-1]:
        out.pop()
    return out


def same_as_calc(web, cls, entries, expect_messages=None, calculate=("calcbutton", "1"), calc_entries=()):
    """Fills the window in the browser, calculates (as the user does: by default the Calculate
    button), and compares every result, every worksheet and every message box with arvale-calc's for
    the same inputs."""
    web.open(cls)
    shown = web.fill(entries)
    shown += web.enter(*calculate)
    want = web.calc(cls, list(entries) + list(calc_entries))
    check(want["results"] or want.get("grids"), cls + ": arvale-calc printed no results")
    for name, text in want["results"].items():
        got = web.value(name)
        check(got == text, "%s.%s: the browser shows %r, arvale-calc %r" % (cls, name, got, text))
    for name, rows in want.get("grids", {}).items():
        got = web.grid(name)
        check(got is not None, "%s: no grid %s in the browser" % (cls, name))
        check(trimmed(got) == trimmed(rows), "%s.%s: the grid differs\nbrowser:   %s\narvale-calc: %s"
              % (cls, name, trimmed(got)[:3], trimmed(rows)[:3]))
    calc_messages = [(m["kind"], m["text"]) for m in want["messages"]]
    check(shown == calc_messages, "%s: message boxes %r, arvale-calc %r" % (cls, shown, calc_messages))
    if expect_messages is not None:
        check(shown == expect_messages, "%s: message boxes %r, expected %r" % (cls, shown, expect_messages))
    return want


LIFE = [("interestrate", "2.2"), ("agestring1", "65"), ("table2000cmbutton", "1")]


def test_life_factors(web):
    want = same_as_calc(web, "TForm1", LIFE)
    check(want["results"]["remainderanswerstring"] != "", "no remainder factor")
    # Labels name the fields: a screen reader (and this test) finds the age by its caption.
    label = web.driver.find_element(By.XPATH, "//label[normalize-space()='Age 1']")
    check(label.get_attribute("for") == web.element("agestring1").get_attribute("id"), "Age 1 label not tied to its field")
    web.screenshot("life-factors")


def test_annuity_trust_transaction_month(web):
    same_as_calc(web, "Tformcrat", [
        ("table2000cmbutton", "1"), ("choosemonth", "1"), ("Monthpicker", "March"), ("yearpicker", "2016"),
        ("BitBtn9", "1"), ("agestring1", "60"), ("trustcontributiontext", "100000"), ("annualannuitytext", "10000")],
        expect_messages=[("warning", "Flunks 5% probability of exhaustion test! Probability is 81.16%."),
                         ("warning", "Remainder in remainder trust must be at least 10%!")])
    check(web.value("interestrate") == "2.2", "March 2016's rate is 2.2, the browser shows " + web.value("interestrate"))
    web.screenshot("annuity-trust")


def test_lead_annuity_trust_pages_grid_chart(web):
    entries = [("table2000cmbutton", "1"), ("interestrate", "6.8"), ("termofyearsbutton", "1"), ("termstring", "20"),
               ("trustcontributiontext", "1000000"), ("annualannuitytext", "100000")]
    same_as_calc(web, "Tlead_annuityform", entries)
    web.enter("economicspage", "1")
    check(web.element("economicspage").get_attribute("aria-selected") == "true", "the second page is not shown")
    # The economics schedule: a row a year after its headings, money in every column.
    schedule = [n for n in ("Stringgrid1", "StringGrid1") if web.driver.find_elements(By.CSS_SELECTOR, '[name="%s"]' % n)]
    rows = trimmed(web.grid(schedule[0] if schedule else web.driver.execute_script(
        "return document.querySelector('.grid').getAttribute('name')")))
    check(len(rows) > 5 and all(len(r) > 2 for r in rows[1:]), "the schedule is empty: %r" % rows[:3])
    bars = web.driver.find_elements(By.CSS_SELECTOR, "figure.chart svg rect, figure.chart svg polyline")
    check(len(bars) > 3, "the chart has nothing drawn")
    web.screenshot("lead-annuity-trust")


def test_prior_gifts(web):
    # The worksheets are worked out as the gifts are entered; the user reads them on their page.
    same_as_calc(web, "TPriorgifts", [("Transfer_year_string", "2012"), ("year2012string", "1000000")],
                 calculate=("GiftTaxWorksheet", "1"), calc_entries=[("TabbedNotebook1", "1")])
    web.screenshot("prior-gifts")


def test_loan_date_picker(web):
    entries = [("principalstring", "250000"), ("intereststring", "4.25"), ("Termstring", "15"),
               ("DateTimePicker1", "2016-06-30")]
    same_as_calc(web, "Tamortform", entries)
    check(web.value("DateTimePicker1") == "2016-06-30", "the date picker shows " + web.value("DateTimePicker1"))
    # The unknowns have no labels of their own: each is named by the radio button beside it.
    named = web.driver.find_elements(By.CSS_SELECTOR, "input[type=text][aria-label='Payment']")
    check(len(named) == 1 and named[0].get_attribute("name") == "paymentstring", "the payment is not named Payment")
    web.screenshot("loan")


def test_field_check_on_leaving(web):
    web.open("TForm1")
    shown = web.enter("interestrate", "2.2") + web.enter("agestring1", "110")
    check(shown == [("error", "Maximum Age = 109!")], "leaving an age of 110 showed %r" % shown)
    check(web.focused_name() == "agestring1", "the focus went to %r, not back to the age" % web.focused_name())
    # Enter moves on as Tab does; F1 opens the help page of the field.
    # The window put the focus back with the text selected: typing replaces it.
    web.element("agestring1").send_keys("65", Keys.ENTER)
    check(web.messages() == [], "an age of 65 was refused")
    check(web.focused_name() != "agestring1", "Enter left the focus in the age")
    # Shift+Tab goes back in the window's own order.
    web.element("agestring1").click()
    web.wait_idle()
    web.element("agestring1").send_keys(Keys.SHIFT, Keys.TAB)
    web.wait_idle()
    check(web.focused_name() == "numberoflivesstring", "Shift+Tab from the age went to %r" % web.focused_name())
    web.element("interestrate").click()
    web.wait_idle()
    web.element("interestrate").send_keys(Keys.F1)
    web.wait_idle()
    src = web.driver.find_element(By.ID, "helpframe").get_attribute("src")
    check(src.endswith("/help/10.html"), "F1 in the rate opened %r" % src)
    web.screenshot("field-check")


def test_case_files_both_ways(web):
    # Saved in the browser, opened by arvale-calc.
    web.open("TForm1")
    web.fill(LIFE)
    web.enter("calcbutton", "1")
    shown = {n: web.value(n) for n in ("lifeestateanswerstring", "remainderanswerstring", "annuityanswerstring")}
    before = set(os.listdir(web.downloads))
    web.enter("BitBtn2", "1")
    saved = web.downloaded(".qv2", before)
    opened = web.calc(None, extra=["--open", saved])
    for n, text in shown.items():
        check(opened["results"][n] == text, "arvale-calc read %s=%r from the browser's file, the browser showed %r"
              % (n, opened["results"][n], text))

    # Saved by arvale-calc, opened in the browser.
    desk = os.path.join(web.out, "desktop-case.qv2")
    want = web.calc("TForm1", [("interestrate", "3.2"), ("agestring1", "75")], extra=["--save", desk])
    web.open("TForm1")
    web.element("BitBtn1").click()
    WebDriverWait(web.driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#pickbox[open]"))
    web.driver.find_element(By.ID, "pickfile").send_keys(os.path.abspath(desk))
    shown = web.messages()
    check(shown == [], "opening the desktop file showed %r" % shown)
    for n, text in want["results"].items():
        check(web.value(n) == text, "%s: the browser shows %r after opening, arvale-calc %r" % (n, web.value(n), text))
    check(web.value("agestring1") == "75", "the opened age is %r" % web.value("agestring1"))


def test_report_pdf(web):
    web.open("TForm1")
    web.fill(LIFE)
    web.enter("calcbutton", "1")
    before = set(os.listdir(web.downloads))
    # Through the window's File menu, enabled by the calculation.
    web.driver.find_element(By.XPATH, "//nav[@class='menubar']//summary[normalize-space()='File']").click()
    item = web.element("Print1")
    check(item.is_enabled(), "File > Preview and Print is still disabled after Calculate")
    item.click()
    shown = web.messages()
    check(shown == [], "the report showed %r" % shown)
    pdf = web.downloaded(".pdf", before, timeout=60)
    with open(pdf, "rb") as f:
        head = f.read(5)
    check(head == b"%PDF-" and os.path.getsize(pdf) > 1000, "the report is no PDF (%d bytes)" % os.path.getsize(pdf))


def test_every_window_opens_cleanly(web):
    with urllib.request.urlopen(web.base + "/api/windows", timeout=10) as r:
        windows = json.loads(r.read())["menu"]
    check(len(windows) >= 30, "only %d windows listed" % len(windows))
    web.driver.get(web.base + "/")
    web.wait_idle()
    links = web.driver.find_elements(By.CSS_SELECTOR, ".menu-list a")
    check(len(links) == len(windows), "the start page lists %d of %d windows" % (len(links), len(windows)))
    web.screenshot("start-page")
    web.driver.get_log("browser")
    problems = []
    for w in windows:
        web.driver.get(web.base + "/w/" + w["w"])
        web.wait_idle()
        web.messages()
        if not web.driver.find_elements(By.CSS_SELECTOR, "main .window"):
            problems.append(w["w"] + ": no window shown")
        if not web.driver.find_elements(By.CSS_SELECTOR, "main [name]"):
            problems.append(w["w"] + ": no named controls")
        for entry in web.driver.get_log("browser"):
            if entry["level"] in ("SEVERE", "WARNING"):
                problems.append(w["w"] + ": " + entry["message"])
    check(not problems, "\n".join(problems))


TESTS = [test_life_factors, test_annuity_trust_transaction_month, test_lead_annuity_trust_pages_grid_chart,
         test_prior_gifts, test_loan_date_picker, test_field_check_on_leaving, test_case_files_both_ways,
         test_report_pdf, test_every_window_opens_cleanly]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--web", required=True)
    parser.add_argument("--calc", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("-k", default="", help="run only the tests whose name contains this")
    args = parser.parse_args()
    if not find_chromium():
        skip("Chromium is not installed")
    if not shutil.which("chromedriver"):
        skip("chromedriver is not installed")
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):  # this run's screenshots only
        if old.endswith(".png"):
            os.remove(os.path.join(args.out, old))
    web = Web(os.path.abspath(args.web), os.path.abspath(args.calc), os.path.abspath(args.out))
    failed = 0
    try:
        for t in TESTS:
            if args.k not in t.__name__:
                continue
            start = time.time()
            try:
                t(web)
                print("PASS %s (%.1f s)" % (t.__name__, time.time() - start), flush=True)
            except Exception as e:  # noqa: BLE001 - every failure is reported, then the next test runs
                failed += 1
                print("FAIL %s: %s" % (t.__name__, e), flush=True)
                if not isinstance(e, Failure):
                    traceback.print_exc()
                try:
                    web.screenshot("FAILED-" + t.__name__)
                except Exception:  # noqa: BLE001
                    pass
    finally:
        web.close()
    print("screenshots and downloads in " + args.out)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
