-- Identity columns number rows without any right on their sequences; the API roles get none,
-- whatever the platform grants by default.
revoke all on all sequences in schema public from anon, authenticated;
