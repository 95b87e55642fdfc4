// Owns one of the libraries' precompiled headers (cmake/Korvane.cmake).
