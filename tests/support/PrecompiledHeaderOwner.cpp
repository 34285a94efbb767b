// Built only so that its target makes the precompiled header the framework-linked tests share.
int main()
{
    return 0;
}
