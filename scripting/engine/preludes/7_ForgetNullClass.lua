-- The class only served to reach the metatable of bound objects.
NullClass = nil
