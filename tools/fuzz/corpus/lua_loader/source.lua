local t = {1, 2, x = 'y'}
function f(a, ...) return a + #t end
return f(1)
