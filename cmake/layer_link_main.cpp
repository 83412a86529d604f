// The program of a layer's link check: it calls nothing, the whole archives linked into it are the
// point (see kite_layer_row in cmake/KiteTarget.cmake).
int main()
{
    return 0;
}
