// These tests free, lock and unlock bad handles on purpose to see the misuse
// caught, so the check after the last test counts leaks only.
bool TestsMisuseBlocksOnPurpose() { return true; }
