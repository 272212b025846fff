// Spectrum sweep: peak responses of every wave at every period of the grid.
