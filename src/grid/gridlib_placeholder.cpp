// Grid library.
