// Planted for the format stage: the check must fail on this file.
int   planted(int a,int b){return a+b;}
