#!/usr/bin/env python3
"""Fills in a web form in headless Chromium and submits it, as a respondent would:

    fill_web_form.py PAGE_URL NAME=VALUE...

For a radio button NAME=VALUE picks the button of that value, for a list the entry of that value; for a check
box NAME=on checks it; text fields and text areas get VALUE typed into them. Then the form's submit button is clicked, and once the browser has left
the page, the address it arrived at and the text of that page are printed on two lines."""

import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

LIMIT_SECONDS = 60


def fill(driver, name, value):
    fields = driver.find_elements(By.NAME, name)
    if not fields:
        raise SystemExit("the page has no field %s" % name)
    kind = (fields[0].get_attribute("type") or fields[0].tag_name).lower()
    if fields[0].tag_name.lower() == "select":
        Select(fields[0]).select_by_value(value)
    elif kind == "radio":
        [field for field in fields if field.get_attribute("value") == value][0].click()
    elif kind == "checkbox":
        if fields[0].is_selected() != (value == "on"):
            fields[0].click()
    else:
        fields[0].clear()
        fields[0].send_keys(value)


def main(argv):
    page = argv[1]
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-extensions"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.set_page_load_timeout(LIMIT_SECONDS)
        driver.get(page)
        for pair in argv[2:]:
            name, value = pair.split("=", 1)
            fill(driver, name, value)
        submit = driver.find_element(By.CSS_SELECTOR, "input[type=submit], input[type=SUBMIT], button[type=submit]")
        submit.click()
        WebDriverWait(driver, LIMIT_SECONDS).until(lambda d: d.current_url != page)
        print(driver.current_url)
        print(driver.find_element(By.TAG_NAME, "body").text.replace("\n", " "))
    finally:
        driver.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
