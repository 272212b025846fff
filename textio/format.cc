// Formatted records: format texts parsed into operations, then applied to the items.
