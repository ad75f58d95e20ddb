// The number at the start of the zoom box's text.
#pragma once

// The leading number of text the way atof reads it, but the same in every
// locale (the fraction is always separated by '.'): white space skipped, an
// optional sign, digits with an optional fraction and an optional exponent;
// whatever follows is ignored. A text that does not begin with a number (the
// empty text, "%", "abc", and also "inf", "nan" and hexadecimal forms) gives 0.
// "50 %" gives 50, " 50.5%" 50.5, "-50%" -50.
double ReadLeadingNumber(const char* text);
