// List-directed input: free-form values read from a unit into Integer, Real and character items.
