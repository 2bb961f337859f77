// Record layouts and free-format text; filled in by the text layout module.
