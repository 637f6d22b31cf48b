#pragma once

// TNullClass: the class that stands for "no class" where a class identity is expected: the
// scope of key-binding categories that no table has claimed yet, and the native class of the
// script engine's one "NullClass" object.

class TNullClass {};
