// Ground-motion record input: the header and the data rows of the record file.
