// Spectrum table output: the header line and one row per period.
