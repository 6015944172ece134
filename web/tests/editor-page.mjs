// What Modifica's browser tests and its benchmark do at the page alike.

// The editor's text replaced as typed text is (CodeMirror takes it as input).
export async function typeSource(page, source) {
  await page.click(".cm-content");
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Delete");
  await page.keyboard.insertText(source);
}
