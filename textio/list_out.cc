// List-directed output: values written in their type's layout, records of about 80 characters.
