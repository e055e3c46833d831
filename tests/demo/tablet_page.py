#!/usr/bin/env python3
"""Drives the demo service's customer-tablet page in headless chromium.

Usage: tablet_page.py PAGE_URL SCREENSHOT_PNG

Step 1: types 010-1234-5678, sets two stamps, presses the save button, and
waits for the shop program's answer to show on the page.
Step 2: waits for the shop program to hand the number entry over (temp_save),
types the number again and saves it; the page then sends temp_finish.
Prints one line per step; exits non-zero on the first failure.
"""
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import WebDriverWait


def type_phone(driver, digits):
    driver.find_element(By.CSS_SELECTOR, '[data-key="clear"]').click()
    for d in digits:
        driver.find_element(By.CSS_SELECTOR, f'[data-key="{d}"]').click()


def main():
    url, shot = sys.argv[1], sys.argv[2]
    options = webdriver.ChromeOptions()
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1100,820", "--lang=ko-KR"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        wait = WebDriverWait(driver, 30)
        driver.get(url)
        wait.until(EC.text_to_be_present_in_element((By.ID, "status"), "연결됨"))
        print("connected", flush=True)

        type_phone(driver, "12345678")
        assert driver.find_element(By.ID, "phone").text == "010-1234-5678", driver.find_element(By.ID, "phone").text
        driver.find_element(By.ID, "count-plus").click()
        driver.find_element(By.ID, "send").click()
        print("save requested", flush=True)
        wait.until(EC.text_to_be_present_in_element((By.ID, "answer"), "적립 완료 되었습니다."))
        # Before the answer is reported: the program hands over right after it.
        driver.save_screenshot(shot)
        print("answer: " + driver.find_element(By.ID, "answer").text, flush=True)

        wait.until(EC.visibility_of_element_located((By.ID, "handover")))
        print("handover: " + driver.find_element(By.ID, "handover-text").text, flush=True)
        type_phone(driver, "98765678")
        driver.find_element(By.ID, "handover-save").click()
        wait.until(EC.invisibility_of_element_located((By.ID, "handover")))
        print("handover saved: " + driver.find_element(By.ID, "answer").text, flush=True)
        return 0
    finally:
        driver.quit()


if __name__ == "__main__":
    sys.exit(main())
