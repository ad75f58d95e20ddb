// Keeps the reference library non-empty before the first reference exists.
